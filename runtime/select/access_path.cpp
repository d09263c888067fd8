// access_path: the key or index SELECT reads a file by.
#include "select/key_analysis.h"

AccessPath choose_access_path(const KeyDescriptor* keys, int count) {
  // -1 means no candidate yet and is tested before keys is indexed; with count 0, keys may be
  // null.
  int full = -1, sorted = -1, range = -1;
  for (int i = 0; i < count; ++i) {
    const KeyDescriptor& d = keys[i];
    if (d.flags & kKeyFullEquality) {
      // Full keys with equality prefixes 1, 2, 2 and sort prefixes 3, 0, 1 move full from 0 to 1
      // to 2.
      if (full < 0 || d.equality_prefix > keys[full].equality_prefix ||
          (d.equality_prefix == keys[full].equality_prefix && d.sort_prefix > keys[full].sort_prefix))
        full = i;
    }
    if (d.sort_prefix > 0) {
      if (sorted < 0 || d.sort_prefix > keys[sorted].sort_prefix ||
          (d.sort_prefix == keys[sorted].sort_prefix && d.equality_prefix > keys[sorted].equality_prefix))
        sorted = i;
    }
    if (d.range_prefix > 0 && (range < 0 || d.range_prefix > keys[range].range_prefix)) range = i;
  }
  AccessPath path;
  // A full key wins even over one that delivers the sort order; select_file then builds a sort key
  // list.
  if (full >= 0) path.key_number = full;
  else if (sorted >= 0) path.index_number = sorted;
  else if (range >= 0) path.index_number = range;
  return path;
}
