// dwrite: writes the record buffer as a record. Returns 1, or 0 with 1017
// (no such record: the buffer is cleared) or 1018 (failed write) recorded.
// The file layer's positioned writes make a longer file's length known at
// once, so nothing more is needed when the file grows.
#include <cerrno>
#include <cstring>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"
#include "err/derror.h"

int dwrite(FileControlBlock* file, int32_t recno) {
  uint8_t* rb = file->record_buffer.data();
  size_t len = file->record_buffer.size();
  int32_t p = dseek(file, recno, 0);
  if (p <= 0) {
    dseterr(derr::kBadRecordNumber);
    std::memset(rb, 0, len);
    return 0;
  }
  int64_t at = static_cast<int64_t>(p - 1) * file->record_length;
  long w = dx::record_cache().write(file->data_handle, rb, len, at);
  if (w != static_cast<long>(len)) {
    dseterr(derr::kIoError, file->name.c_str(), w < 0 ? errno : EIO);
    return 0;
  }
  return 1;
}
