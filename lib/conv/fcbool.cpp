// fcbool: the current country's boolean words (true word ";" false word), copied into the accessors'
// shared result area (valid until the next accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fcbool() { return detail::result_text(detail::country().boolw); }

}  // namespace conv
