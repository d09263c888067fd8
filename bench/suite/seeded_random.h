// seeded_random: splitmix64, the generator of the suite's data: small, and
// the same numbers from the same seed on every platform.
#pragma once

#include <cstdint>

namespace suite {

struct Random {
  uint64_t state;  // the seed
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return next() % n; }
};

}  // namespace suite
