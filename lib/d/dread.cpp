// dread: reads a record into the record buffer. Returns 1, or 0 with 1017
// (no such record) or 1018 (short read, or the file's size unreadable)
// recorded and the buffer cleared.
#include <cerrno>
#include <cstring>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"
#include "err/derror.h"

int dread(FileControlBlock* file, int32_t recno) {
  uint8_t* rb = file->record_buffer.data();
  size_t len = file->record_buffer.size();
  // The position first, then the size: a size that cannot be read is an
  // i/o error, not a record past the end.
  int32_t p = dseek(file, recno, 0);
  int64_t size = p > 0 ? dx::record_cache().size(file->data_handle) : 0;
  if (size < 0) {
    dseterr(derr::kIoError, file->name.c_str(), errno);
    std::memset(rb, 0, len);
    return 0;
  }
  if (p <= 0 || static_cast<int64_t>(p - 1) * file->record_length >= size) {
    dseterr(derr::kBadRecordNumber);
    std::memset(rb, 0, len);
    return 0;
  }
  int64_t at = static_cast<int64_t>(p - 1) * file->record_length;
  errno = 0;
  long r = dx::record_cache().read(file->data_handle, rb, len, at);
  if (r != static_cast<long>(len)) {
    dseterr(derr::kIoError, file->name.c_str(), r < 0 ? errno : EIO);
    std::memset(rb, 0, len);
    return 0;
  }
  return 1;
}
