// write_bytes: every byte of a buffer to a handle, or -1.
#include "sys/syswrite.h"

#include <unistd.h>

#include <cerrno>

namespace sys {

long write_bytes(int fd, const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (w == 0) {  // no progress and no error: report it rather than spin
      errno = EIO;
      return -1;
    }
    done += static_cast<size_t>(w);
  }
  return static_cast<long>(done);
}

}  // namespace sys
