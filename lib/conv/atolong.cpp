// atolong: reads an integer by a number picture (see fscannum; no decimal
// point is read, digits after one are ignored). Writes a 32-bit integer for
// size 4, a 16-bit one for size 2. Returns the characters used, -3 when the
// value does not fit the size (or the size is neither), -7 when the text
// does not match. Also the one-argument form (size 4, the country's integer
// picture, 0 on failure).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int atolong(const char* text, const char* picture, void* out, int size) {
  char digits[25];
  int negative = 0;
  const int r = fscannum(text, picture, digits, sizeof digits, &negative, false);
  if (r < 0) return r;
  int32_t v = 0;
  for (const char* p = digits; *p != '\0' && *p != '.'; ++p) {
    const int dg = *p - '0';
    if (v < -214748364 || v > 214748364 || (v == -214748364 && dg > 8) ||
        (v == 214748364 && dg > 7))
      return -3;
    v = negative ? v * 10 - dg : v * 10 + dg;
  }
  if (size == 4) {
    std::memcpy(out, &v, 4);
  } else if (size == 2) {
    if (v < -32768 || v > 32767) return -3;
    const int16_t s = static_cast<int16_t>(v);
    std::memcpy(out, &s, 2);
  } else {
    return -3;
  }
  return r;
}

int32_t atolong(const char* text) {
  int32_t v = 0;
  return atolong(text, detail::country().integer, &v, 4) < 0 ? 0 : v;
}

}  // namespace conv
