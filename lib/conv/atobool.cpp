// atobool: reads a boolean by its words (true word ";" false word): the
// text is true when it starts like the true word, else false when it starts
// like the false word (at least one character, case ignored). Writes one
// byte, 1 or 0. Returns the characters matched, -3 for a size other than 1,
// -4 for a missing word or one of 10 characters or more, -5 for neither.
// Also the one-argument form with the country's words (false on failure).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int atobool(const char* text, const char* words, void* out, int size) {
  if (size != 1) return -3;
  char yes[detail::kFieldMax + 1], no[detail::kFieldMax + 1];
  const int ny = detail::subfield(words, 1, yes);
  const int nn = detail::subfield(words, 2, no);
  if (ny < 0 || nn < 0 || ny >= 10 || nn >= 10) return -4;
  if (text == nullptr) text = "";
  unsigned char value;
  int n = fmtmatch(text, yes);
  if (n > 0) {
    value = 1;
  } else {
    n = fmtmatch(text, no);
    if (n == 0) return -5;
    value = 0;
  }
  std::memcpy(out, &value, 1);
  return n;
}

int atobool(const char* text) {
  unsigned char v = 0;
  return atobool(text, detail::country().boolw, &v, 1) < 0 ? 0 : v;
}

}  // namespace conv
