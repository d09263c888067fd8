// fcmonabbr: the current country's 12 short month names, January first; an array of
// pointers into the accessors' shared result area (valid until the next
// accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* const* fcmonabbr() {
  return detail::result_list(&detail::country().monabbr[0][0], 4, 12);
}

}  // namespace conv
