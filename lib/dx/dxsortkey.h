// dxsortkey: the sort key of an index entry: a byte string whose plain
// byte order (memcmp) is exactly the order of the entries, the key parts by
// field type and then the record number. The bulk build sorts these
// instead of calling the field-type comparison for every pair. Private to
// lib/dx.
#pragma once

#include <cstdint>

#include "dx/dxtree.h"

namespace dx {

// Bytes of the sort key of an entry of tree t (record number included).
int sort_key_size(const Tree& t);

// Writes the sort key of entry into out (sort_key_size bytes). False when
// the entry holds a value that has no place in a total order (a real that
// is not a number): such an index cannot be sorted by its bytes.
bool sort_key(const Tree& t, const uint8_t* entry, uint8_t* out);

}  // namespace dx
