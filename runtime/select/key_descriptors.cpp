// key_descriptors: clearing SELECT's results in the key descriptors and the
// prefixes computed from the counts the condition tree left.
#include "select/key_analysis.h"

void reset_key_descriptors(KeyDescriptor* keys, int count) {
  for (int i = 0; i < count; ++i) {
    KeyDescriptor& d = keys[i];
    d.equality_prefix = 0;
    d.range_prefix = 0;
    d.sort_prefix = 0;
    d.flags = static_cast<int16_t>(d.flags & ~(kKeyFullEquality | kKeyDeliversSort));
    for (int j = 0; j < kKeyComponents; ++j) d.equality_count[j] = d.range_count[j] = 0;
  }
}

namespace {

int leading_with_count_one(const KeyDescriptor& d, const uint8_t* counts) {
  int n = 0;
  while (n < d.components && n < kKeyComponents && counts[n] == 1) ++n;
  return n;
}

}  // namespace

void compute_key_prefixes(KeyDescriptor* keys, int count) {
  for (int i = 0; i < count; ++i) {
    KeyDescriptor& d = keys[i];
    d.equality_prefix = static_cast<int16_t>(leading_with_count_one(d, d.equality_count));
    // A key without components is fixed by nothing.
    const bool full = d.components > 0 && d.equality_prefix == d.components;
    if (full) d.flags = static_cast<int16_t>(d.flags | kKeyFullEquality);
    if (full || d.ordered) d.range_prefix = static_cast<int16_t>(leading_with_count_one(d, d.range_count));
  }
}
