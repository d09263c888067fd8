// dxloc: first entry not less than the given one in the current index; sets
// the cursor. Returns its record number, or -1 (none, or an error pending).
#include "dx/dx.h"
#include "dx/dxview.h"

int32_t dxloc(FileControlBlock* file, const uint8_t* entry) {
  dx::Tree t;
  if (!dx::view_of(file, &t)) return -1;
  bool failed;
  return dx::tree_locate(t, entry, false, &failed);
}
