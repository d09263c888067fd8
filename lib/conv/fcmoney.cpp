// fcmoney: the current country's money picture, copied into the accessors'
// shared result area (valid until the next accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fcmoney() { return detail::result_text(detail::country().money); }

}  // namespace conv
