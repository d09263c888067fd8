// work_file: names as "SURNAME, FIRST" from syllables (about 25000 surnames
// and 600 first names, so many lines share a name and the amount decides),
// amounts with two decimals, one in twenty negative.
#include "work_file.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "seeded_random.h"

namespace suite {
namespace {

// Writes a text file of made-up records for sorting. Two name pools are built first from one
// seeded generator, then a second one picks a name, an amount and a sign for each line, so the
// line count does not change the pools.
const char* const kSyllables[] = {"AN", "BER", "CAR", "DO", "EL", "FI", "GAR", "HAL", "IN", "JO",
                                  "KEL", "LI", "MAR", "NOR", "O", "PER", "QUIN", "ROS", "SAN", "TER",
                                  "U", "VAL", "WIL", "XAN", "YOR", "ZE", "MC", "SON", "TON", "LEY"};
constexpr int kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];

std::string word(Random& r, int syllables) {
  std::string w;
  for (int i = 0; i < syllables; ++i) w += kSyllables[r.below(kSyllableCount)];
  return w;
}

}  // namespace

bool make_work_file(const std::string& path, long lines) {
  Random names{12345};
  std::vector<std::string> surnames, firsts;
  // Surnames take 2 to 4 syllables and first names 1 or 2; the pools may hold duplicates.
  for (int i = 0; i < 25000; ++i) surnames.push_back(word(names, 2 + int(names.below(3))));
  for (int i = 0; i < 600; ++i) firsts.push_back(word(names, 1 + int(names.below(2))));
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  Random r{20261226};
  char line[128];
  for (long n = 1; n <= lines; ++n) {
    std::string name = surnames[r.below(surnames.size())] + ", " + firsts[r.below(firsts.size())];
    // Pads short names with spaces and cuts long ones, keeping the first field exactly 20
    // characters.
    name.resize(20, ' ');
    // The bound is itself random, from 2^8 to 2^27 cents, so small and large amounts both turn up
    // often; the largest is 1342177.27.
    uint64_t cents = r.below(uint64_t(1) << (8 + r.below(20)));
    bool negative = r.below(20) == 0;
    int len = std::snprintf(line, sizeof line, "%s^%s%llu.%02llu^^%ld\n", name.c_str(), negative ? "-" : "",
                            (unsigned long long)(cents / 100), (unsigned long long)(cents % 100), n);
    std::fwrite(line, 1, size_t(len), f);
  }
  return std::fclose(f) == 0;
}

}  // namespace suite
