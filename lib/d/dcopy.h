// dcopy: the byte copy of the field and key moves. Fields are mostly a few
// bytes long, and the common lengths are copied in place rather than
// through a call of memcpy for each field. Private to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline void dcopy(uint8_t* to, const uint8_t* from, size_t n) {
  switch (n) {
    case 2: std::memcpy(to, from, 2); return;
    case 4: std::memcpy(to, from, 4); return;
    case 8: std::memcpy(to, from, 8); return;
    default: std::memcpy(to, from, n); return;
  }
}
