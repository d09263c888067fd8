// tlsize: adds an item's 16-bit length word to the record being built;
// the item's bytes follow it. Returns 1, or 0 for a length that does not
// fit in the word (nothing is added).
#include "tl/tl.h"
#include "tl/tlformat.h"
#include "tl/tlstate.h"

int tlsize(int length) {
  if (length < 0 || static_cast<size_t>(length) > tlf::kItemMax) return 0;
  uint8_t w[tlf::kLengthBytes];
  tlf::put16(w, static_cast<uint16_t>(length));
  tlput(w, sizeof w);
  return 1;
}
