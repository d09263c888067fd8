// fclong: the current country's integer picture, copied into the accessors'
// shared result area (valid until the next accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fclong() { return detail::result_text(detail::country().integer); }

}  // namespace conv
