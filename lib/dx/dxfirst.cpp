// dxfirst: puts the cursor before the first entry of the current index (on
// block 0 when the index is empty). Returns 1, or 0 with the error recorded.
#include "dx/dx.h"
#include "dx/dxview.h"

int dxfirst(FileControlBlock* file) {
  dx::Tree t;
  if (!dx::view_of(file, &t)) return 0;
  return dx::tree_first(t);
}
