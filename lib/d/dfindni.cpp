// dfindni: the next record in the chosen index's order. Returns its
// number, or -1 (1009 at the end of the index).
#include <cstring>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxcache.h"
#include "err/derror.h"

int32_t dfindni(uint8_t* buffer, FileControlBlock* file) {
  if (dcheck(file, kNeedRead | kNeedIndexed) == 0 || dcheckseq(file) == 0) return -1;
  int32_t r = -1;
  // Read-ahead: the records a few places on in index order are likely
  // asked for soon; far enough ahead for memory to deliver them in time.
  int32_t ahead = -1;
  if (file->current_index >= 0) r = dxnext(file, 4, &ahead);
  if (r > 0) {
    if (ahead > 0 && file->record_length > 0) {
      int32_t p = dseek(file, ahead, 0);
      if (p > 0)
        dx::record_cache().prefetch(file->data_handle, static_cast<int64_t>(p - 1) * file->record_length);
    }
    // dget without its check of the file, which the one above has made.
    std::memset(file->record_buffer.data(), 0, file->record_buffer.size());
    file->current_flag = 0;
    if (dread(file, r) == 0) return -1;
    return dgetheld(buffer, r, file);
  }
  dseterr(derr::kNotFound);
  file->current_record = -1;
  return -1;
}
