// fmtfield: the n-th (from 1) ";"-separated sub-field of a text, copied into
// a static area valid until the next call; nullptr when it is missing, empty
// or longer than 51 characters.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fmtfield(const char* text, int n) {
  static char area[detail::kFieldMax + 1];
  char tmp[detail::kFieldMax + 1];
  // Copy through a local area: text may be the previous result.
  if (detail::subfield(text, n, tmp) < 0) return nullptr;
  std::memcpy(area, tmp, sizeof area);
  return area;
}

}  // namespace conv
