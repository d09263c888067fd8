// tempanon: a temporary file without a name, for scratch data such as the
// sorted runs of an index build.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "sys/sysfile.h"
#include "sys/tempfile.h"

namespace sys {

int temp_file_anonymous() {
  char name[4096];
  int made = temp_file_create("zx", name, sizeof name, 0600, 0);
  if (made < 0) return -1;
  int fd = file_open(name, O_RDWR);
  int saved = errno;
  (void)::unlink(name);
  (void)file_close(made);
  errno = saved;
  return fd;
}

}  // namespace sys
