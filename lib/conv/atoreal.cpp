// atoreal: reads a real by a number picture (see fscannum) and writes it as
// a double. Returns the characters used, -3 for a size other than 8, -7 when
// the text does not match. Also the one-argument form (the country's real
// picture, 0.0 on failure).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {
int atoreal(const char* text, const char* picture, void* out, int size) {
  char digits[25];
  int negative = 0;
  const int r = fscannum(text, picture, digits, sizeof digits, &negative, true);
  if (r < 0) return r;
  double v;
  if (detail::shifted_value(digits, 0, negative, &v) < 0) return -3;
  if (size != 8) return -3;
  std::memcpy(out, &v, 8);
  return r;
}

double atoreal(const char* text) {
  double v = 0.0;
  return atoreal(text, detail::country().real, &v, 8) < 0 ? 0.0 : v;
}

}  // namespace conv
