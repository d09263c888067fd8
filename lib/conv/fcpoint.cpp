// fcpoint: the current country's decimal point.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

char fcpoint() { return detail::country().point; }

}  // namespace conv
