// fccurrency: the current country's currency sign, copied into the accessors'
// shared result area (valid until the next accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fccurrency() { return detail::result_text(detail::country().currency); }

}  // namespace conv
