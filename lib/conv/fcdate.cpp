// fcdate: the current country's date format, copied into the accessors'
// shared result area (valid until the next accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fcdate() { return detail::result_text(detail::country().date); }

}  // namespace conv
