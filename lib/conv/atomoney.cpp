// atomoney: reads an amount of currency by a number picture (see fscannum)
// and writes it as a double count of money units: with money scale 2 the
// texts 12.34, 12.3, 12. and 12 give 1234, 1230, 1200 and 1200 units (a
// text without a decimal point is a whole amount, not a count of units).
// Returns the characters used, -3 for a size other than 8 or a number of
// more than 24 characters, -7 when the text does not match. Also the
// one-argument form (the country's real picture, 0.0 on failure).
#include "conv/conv.h"
#include "conv/convint.h"

#include <charconv>

namespace conv {
namespace detail {

int shifted_value(const char* digits, int shift, int negative, double* out) {
  char whole[64], frac[64];
  int nw = 0, nf = 0;
  const char* p = digits;
  for (; *p != '\0' && *p != '.' && nw < 25; ++p) whole[nw++] = *p;
  const int point = *p == '.' ? 1 : 0;  // the moved text keeps its point
  if (point)
    for (++p; *p != '\0' && nf < 25; ++p) frac[nf++] = *p;
  if (nw + point + nf > 24 || *p != '\0') return -3;
  // Move digits from the fraction to the whole part or back.
  for (; shift > 0; --shift) {
    whole[nw++] = nf > 0 ? frac[0] : '0';
    if (nf > 0) std::memmove(frac, frac + 1, --nf);
    if (nw + point + nf > 24) return -3;
  }
  for (; shift < 0; ++shift) {
    std::memmove(frac + 1, frac, nf++);
    frac[0] = nw > 0 ? whole[--nw] : '0';
    if (nw + point + nf > 24) return -3;
  }
  char text[64];
  int n = 0;
  if (nw == 0) text[n++] = '0';
  for (int i = 0; i < nw; ++i) text[n++] = whole[i];
  if (nf > 0) {
    text[n++] = '.';
    for (int i = 0; i < nf; ++i) text[n++] = frac[i];
  }
  double v = 0.0;
  std::from_chars(text, text + n, v);
  *out = negative ? -v : v;
  return 0;
}

int read_shifted(const char* text, const char* picture, int shift, void* out,
                 int size) {
  char digits[25];
  int negative = 0;
  const int r = fscannum(text, picture, digits, sizeof digits, &negative, true);
  if (r < 0) return r;
  double v;
  if (shifted_value(digits, shift, negative, &v) < 0) return -3;
  if (size != 8) return -3;
  std::memcpy(out, &v, 8);
  return r;
}

}  // namespace detail

int atomoney(const char* text, const char* picture, void* out, int size) {
  return detail::read_shifted(text, picture, detail::country().scale, out,
                              size);
}

double atomoney(const char* text) {
  double v = 0.0;
  return atomoney(text, detail::country().real, &v, 8) < 0 ? 0.0 : v;
}

}  // namespace conv
