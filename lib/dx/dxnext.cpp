// dxnext: moves the cursor of the current index to the next entry in index
// order. Returns its record number, or -1 at the end (or with an error
// pending).
#include "dx/dx.h"
#include "dx/dxview.h"

int32_t dxnext(FileControlBlock* file) {
  dx::Tree t;
  if (!dx::view_of(file, &t)) return -1;
  bool failed;
  return dx::tree_next(t, &failed);
}
