// strbcmp: compares two fixed-width char fields, where trailing blanks and
// an early zero byte mean the same thing. Returns negative, 0 or positive.
#include <bit>
#include <cstdint>
#include <cstring>

#include "dx/dx.h"

int strbcmp(const char* a, const char* b, int length) {
  // The first byte where the fields differ; fields of the same bytes are
  // equal whatever they hold (the common case among the keys of an index).
  int k = 0;
  bool differ = false;
  if constexpr (std::endian::native == std::endian::little) {
    for (; k + 8 <= length; k += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + k, 8);
      std::memcpy(&y, b + k, 8);
      if (x != y) {
        k += std::countr_zero(x ^ y) / 8;
        differ = true;
        break;
      }
    }
    if (!differ && k < length && length >= 8) {
      // The last eight bytes, the ones before k among them known equal.
      const int at = length - 8;
      uint64_t x, y;
      std::memcpy(&x, a + at, 8);
      std::memcpy(&y, b + at, 8);
      k = x != y ? at + std::countr_zero(x ^ y) / 8 : length;
    }
  }
  while (k < length && a[k] == b[k]) ++k;
  if (k >= length) return 0;
  // A zero byte before it ended both texts in the same place.
  if (k > 0 && std::memchr(a, 0, static_cast<size_t>(k)) != nullptr) return 0;
  const auto ca = static_cast<signed char>(a[k]);
  const auto cb = static_cast<signed char>(b[k]);
  if (ca != 0 && cb != 0) return ca - cb;
  // One text ended: the rest of the other must be blanks.
  int i = k;
  if (ca != 0) {
    for (; i < length && a[i] != 0; ++i)
      if (a[i] != ' ') return static_cast<signed char>(a[i]) - 32;
  } else {
    for (; i < length && b[i] != 0; ++i)
      if (b[i] != ' ') return 32 - static_cast<signed char>(b[i]);
  }
  return 0;
}
