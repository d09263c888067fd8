// fctime: the current country's time format, copied into the accessors'
// shared result area (valid until the next accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fctime() { return detail::result_text(detail::country().time); }

}  // namespace conv
