// dfindnk: the next record with the primary key of the last dfindk.
// Returns its number, or -1 (1009 when there is none).
#include <algorithm>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"

int32_t dfindnk(uint8_t* buffer, FileControlBlock* file) {
  if (dcheck(file, kNeedRead) == 0 || dcheckseq(file) == 0) return -1;
  if (file->access_method == kIndexed && file->current_index != 0) dsetix(file, 0);
  int32_t r = -1;
  if (file->highest_index >= 0) {
    std::fill(file->record_buffer.begin(), file->record_buffer.end(), 0);
    dkey(file, 0, file->key_buffer.data(), kIntoRecord);
    file->current_flag = 0;
    r = dloc(file, 0, kLocNext);
  }
  if (r != -1) return dgetheld(buffer, r, file);  // dloc read it
  dseterr(derr::kNotFound);
  file->current_record = -1;
  return -1;
}
