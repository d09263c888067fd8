// dhash: the hash of a key for a hashed file's home slot: shift-and-add
// (method 0) or rotate-and-xor (method 2) over the key bytes with their top
// bit cleared; any other method gives 0. Returns the hash as a non-negative
// number: the 32-bit result negated when negative, and the most negative
// 32-bit value taken as unsigned so that it still names a slot.
#include "d/drec.h"

int64_t dhash(int method, const uint8_t* key, int length) {
  uint32_t h = 0;
  for (int i = 0; i < length; ++i) {
    uint32_t b = key[i] & 0x7Fu;
    if (method == 0)
      h = 2 * h + b;
    else if (method == 2)
      h = ((h << 5) | (h >> 27)) ^ b;
    else
      return 0;
  }
  auto s = static_cast<int32_t>(h);
  if (s >= 0) return s;
  return -static_cast<int64_t>(s);
}
