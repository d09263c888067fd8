// booltoa: writes a boolean as its word: sub-field 1 of the words for true
// (non-zero), sub-field 2 for false. Returns the length, -3 when the word
// would exceed size characters (the buffer holds size + 1 bytes), -4 when
// the word is missing or ends in a lone backslash. Also the one-argument
// form with the country's words.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int booltoa(int value, const char* words, char* buf, int size) {
  char word[detail::kFieldMax + 1];
  if (detail::subfield(words, value != 0 ? 1 : 2, word) < 0) return -4;
  if (buf == nullptr || size < 0) return -3;
  detail::Out o{buf, size};
  for (const char* p = word; *p != '\0'; ++p) {
    if (*p == '\\' && *++p == '\0') return -4;
    if (!o.put(*p)) return -3;
  }
  return o.finish();
}

const char* booltoa(int value) {
  static char buf[11];
  if (booltoa(value, detail::country().boolw, buf, 10) < 0) buf[0] = '\0';
  return buf;
}

}  // namespace conv
