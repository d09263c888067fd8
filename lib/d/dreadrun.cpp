// dreadrun: reads a run of consecutive records straight from the data
// file into the caller's buffer, for the passes that read a whole file in
// record order (zdb check). One positioned read serves many records and
// no page is loaded into the record cache; that cache writes through, so
// the file holds every record the cache does.
#include <algorithm>
#include <cerrno>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"
#include "err/derror.h"
#include "sys/sysfile.h"

int32_t dreadrun(FileControlBlock* file, int32_t first, int32_t count, uint8_t* buffer) {
  if (count <= 0) return 0;
  const int32_t p = dseek(file, first, 0);
  const int64_t size = p > 0 ? dx::record_cache().size(file->data_handle) : 0;
  if (size < 0) {
    dseterr(derr::kIoError, file->name.c_str(), errno);
    return -1;
  }
  if (p <= 0) return 0;
  const int64_t length = file->record_length;
  const int64_t at = static_cast<int64_t>(p - 1) * length;
  // Whole records only, as dread reads them; a hashed file ends at its
  // slot count.
  int64_t whole = size > at ? (size - at) / length : 0;
  if (whole > count) whole = count;
  if (file->access_method == kHashed && whole > static_cast<int64_t>(file->record_count) - first + 1)
    whole = std::max<int64_t>(0, static_cast<int64_t>(file->record_count) - first + 1);
  if (whole == 0) return 0;
  errno = 0;
  const long r = sys::file_read_at(file->data_handle, buffer, static_cast<size_t>(whole * length), at);
  if (r != static_cast<long>(whole * length)) {
    dseterr(derr::kIoError, file->name.c_str(), r < 0 ? errno : EIO);
    return -1;
  }
  return static_cast<int32_t>(whole);
}
