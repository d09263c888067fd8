// dmakeix: writes a new, empty index file: the root table and the unused
// block 1, all zeros. Returns 1, or 0 with 1004 (cannot create) or 1021
// (cannot write) recorded.
#include "d/d.h"
#include "err/derror.h"
#include "sys/sysfile.h"

#include <cerrno>
#include <fcntl.h>

int dmakeix(const char* index_path) {
  int fd = sys::file_open(index_path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    dseterr(derr::kCantCreate, index_path, errno);
    return 0;
  }
  static const uint8_t zeros[kEmptyIndexBytes] = {};
  if (sys::file_write_at(fd, zeros, sizeof zeros, 0) != static_cast<long>(sizeof zeros)) {
    int saved = errno;
    sys::file_close(fd);
    dseterr(derr::kCantMakeIndex, index_path, saved);
    return 0;
  }
  if (sys::file_close(fd) != 0) {
    dseterr(derr::kCantMakeIndex, index_path, errno);
    return 0;
  }
  return 1;
}
