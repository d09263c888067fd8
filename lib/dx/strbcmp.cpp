// strbcmp: compares two fixed-width char fields, where trailing blanks and
// an early zero byte mean the same thing. Returns negative, 0 or positive.
#include <bit>
#include <cstdint>
#include <cstring>

#include "dx/dx.h"

namespace {

bool has_zero_byte(uint64_t v) { return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0; }

}  // namespace

int strbcmp(const char* a, const char* b, int length) {
  int i = 0;
  // Eight bytes at a time while neither text ends in them: the first
  // differing byte decides as in the loop below.
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= length; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (has_zero_byte(x) || has_zero_byte(y)) break;
      if (x != y) {
        const int k = i + std::countr_zero(x ^ y) / 8;
        return static_cast<signed char>(a[k]) - static_cast<signed char>(b[k]);
      }
    }
  }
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
