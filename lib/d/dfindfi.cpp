// dfindfi: the first record in the chosen index's order. Returns its
// number, or -1 (1011 when the index is empty).
#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "err/derror.h"

int32_t dfindfi(uint8_t* buffer, FileControlBlock* file) {
  if (dcheck(file, kNeedRead | kNeedIndexed) == 0) return -1;
  int32_t r = -1;
  if (file->current_index >= 0 && dxfirst(file) != 0) r = dxnext(file);
  if (r > 0) return dget(buffer, r, file);
  dseterr(derr::kEof);
  file->current_record = -1;
  return -1;
}
