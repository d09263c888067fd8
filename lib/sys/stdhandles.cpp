// stdhandles: opens /dev/null on the standard handles that are closed.
#include "sys/stdhandles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sys {

int keep_standard_handles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The wrong direction on purpose: the handle stays as unusable as it
    // was, only its number is taken.
    int got = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (got < 0) return -1;
    if (got != fd) {
      // Lower numbers are all open by now, so this does not happen; be
      // sure all the same.
      int r = ::dup2(got, fd);
      int saved = errno;
      ::close(got);
      if (r < 0) {
        errno = saved;
        return -1;
      }
    }
  }
  return 0;
}

}  // namespace sys
