// fcreal: the current country's real picture, copied into the accessors'
// shared result area (valid until the next accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fcreal() { return detail::result_text(detail::country().real); }

}  // namespace conv
