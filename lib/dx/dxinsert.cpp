// dxinsert: inserts an entry into the current index. Returns 1, -1 when the
// identical entry is already there, or 0 with the error recorded.
#include "dx/dx.h"
#include "dx/dxview.h"

int dxinsert(FileControlBlock* file, const uint8_t* entry) {
  dx::Tree t;
  if (!dx::view_of(file, &t)) return 0;
  return dx::tree_insert(t, entry);
}
