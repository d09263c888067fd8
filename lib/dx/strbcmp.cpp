// strbcmp: compares two fixed-width char fields, where trailing blanks and
// an early zero byte mean the same thing. Returns negative, 0 or positive.
#include "dx/dx.h"

int strbcmp(const char* a, const char* b, int length) {
  int i = 0;
  for (; i < length; ++i) {
    auto ca = static_cast<signed char>(a[i]);
    auto cb = static_cast<signed char>(b[i]);
    if (ca == 0 || cb == 0) break;
    if (ca != cb) return ca - cb;
  }
  if (i == length) return 0;
  // One text ended: the rest of the other must be blanks.
  if (a[i] != 0) {
    for (; i < length && a[i] != 0; ++i)
      if (a[i] != ' ') return static_cast<signed char>(a[i]) - 32;
  } else {
    for (; i < length && b[i] != 0; ++i)
      if (b[i] != ' ') return 32 - static_cast<signed char>(b[i]);
  }
  return 0;
}
