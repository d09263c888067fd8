// fcmonths: the current country's 12 month names, January first; an array of
// pointers into the accessors' shared result area (valid until the next
// accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* const* fcmonths() {
  return detail::result_list(&detail::country().months[0][0], 20, 12);
}

}  // namespace conv
