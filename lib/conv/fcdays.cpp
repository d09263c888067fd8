// fcdays: the current country's 7 day names, Sunday first; an array of
// pointers into the accessors' shared result area (valid until the next
// accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* const* fcdays() {
  return detail::result_list(&detail::country().days[0][0], 20, 7);
}

}  // namespace conv
