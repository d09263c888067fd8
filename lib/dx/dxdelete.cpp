// dxdelete: removes an entry from the current index. Returns 1, -2 when the
// entry is not there, or 0 with the error recorded.
#include "dx/dx.h"
#include "dx/dxview.h"

int dxdelete(FileControlBlock* file, const uint8_t* entry) {
  dx::Tree t;
  if (!dx::view_of(file, &t)) return 0;
  return dx::tree_delete(t, entry);
}
