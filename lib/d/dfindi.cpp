// dfindi: the first record in the chosen index's order whose key is not
// less than the key in the caller's buffer. Returns its number, or -1
// (1009 when there is none).
#include <cstring>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "err/derror.h"

int32_t dfindi(uint8_t* buffer, FileControlBlock* file) {
  if (dcheck(file, kNeedRead | kNeedIndexed) == 0) return -1;
  int32_t r = -1;
  int index = file->current_index;
  if (index >= 0 && index <= file->highest_index) {
    std::memset(file->record_buffer.data(), 0, file->record_buffer.size());
    dmove(file, buffer, kIntoRecord);
    uint8_t entry[dx::kBlockSize];
    if (dix(file, index, 0, entry) > 0) r = dxloc(file, entry);
  }
  if (r > 0) return dget(buffer, r, file);
  dseterr(derr::kNotFound);
  file->current_record = -1;
  return -1;
}
