// dseek: where a record lies in its data file. Returns its position + 1
// (positions count records from the start of the file), or -1 for a number
// the file refuses; results of 0 or below count as refused.
#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"

int32_t dseek(FileControlBlock* file, int32_t recno, int reading) {
  if (file->record_length == 0) return -1;
  if (file->access_method == kHashed && recno > file->record_count) return -1;
  int64_t pos;
  if ((file->flags & kFlagReuse) != 0) {
    pos = recno;
  } else {
    if (recno < 1) return -1;
    pos = static_cast<int64_t>(recno) - 1;
  }
  if (pos < 0) return -1;
  if (reading) {
    int64_t size = dx::record_cache().size(file->data_handle);
    if (size < 0 || pos * file->record_length >= size) return -1;
  }
  return static_cast<int32_t>(pos + 1);
}
