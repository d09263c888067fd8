// fcscale: the current country's money scale (decimal places of the money unit).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int16_t fcscale() { return detail::country().scale; }

}  // namespace conv
