// fcdayabbr: the current country's 7 short day names, Sunday first; an array of
// pointers into the accessors' shared result area (valid until the next
// accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* const* fcdayabbr() {
  return detail::result_list(&detail::country().dayabbr[0][0], 4, 7);
}

}  // namespace conv
