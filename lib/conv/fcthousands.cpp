// fcthousands: the current country's thousands separator.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

char fcthousands() { return detail::country().thousands; }

}  // namespace conv
