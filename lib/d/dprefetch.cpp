// dprefetch: a hint that a record will be read soon (by dget, say): when
// its page is held in memory, the processor is asked to fetch it now, so
// that the read does not wait on memory. Reads nothing from the file and
// changes no state; a number the file refuses is ignored.
#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"

void dprefetch(FileControlBlock* file, int32_t recno) {
  if (file == nullptr || file->record_length == 0 || file->data_handle < 0) return;
  int32_t p = dseek(file, recno, 0);
  if (p > 0) dx::record_cache().prefetch(file->data_handle, static_cast<int64_t>(p - 1) * file->record_length);
}
