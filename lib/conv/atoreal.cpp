// atoreal: reads a real by a number picture (see fscannum) and writes it as
// a double. Returns the characters used, -3 for a size other than 8, -7 when
// the text does not match. Also the one-argument form (the country's real
// picture, 0.0 on failure).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int atoreal(const char* text, const char* picture, void* out, int size) {
  return detail::read_shifted(text, picture, 0, out, size);
}

double atoreal(const char* text) {
  double v = 0.0;
  return atoreal(text, detail::country().real, &v, 8) < 0 ? 0.0 : v;
}

}  // namespace conv
