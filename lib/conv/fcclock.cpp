// fcclock: the current country's 4 clock words: before noon, after noon, noon, midnight; an array of
// pointers into the accessors' shared result area (valid until the next
// accessor call).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* const* fcclock() {
  return detail::result_list(&detail::country().clock[0][0], 20, 4);
}

}  // namespace conv
