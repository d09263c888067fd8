// dfindm: the first record whose key in the chosen index (dseti) equals
// the key in the caller's buffer. Returns its number, or -1 (1009).
#include <algorithm>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"

int32_t dfindm(uint8_t* buffer, FileControlBlock* file) {
  if (dcheck(file, kNeedRead | kNeedIndexed) == 0) return -1;
  int32_t r = -1;
  int index = file->current_index;
  if (index >= 0 && index <= file->highest_index) {
    std::fill(file->record_buffer.begin(), file->record_buffer.end(), 0);
    dmove(file, buffer, kIntoRecord);
    dkey(file, index, file->key_buffer.data(), kOutOfRecord);
    file->current_flag = 0;
    r = dloc(file, index, kLocEqual);
  }
  if (r > 0) return dgetheld(buffer, r, file);  // dloc read it
  dseterr(derr::kNotFound);
  file->current_record = -1;
  return -1;
}
