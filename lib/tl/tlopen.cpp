// tlopen: opens the transaction log for appending. Returns 1, or 0 with
// 1039 (another log is already named in this run) or 1002 (the log file
// is missing or cannot be opened; it is never created).
#include <fcntl.h>

#include <cerrno>

#include "err/derror.h"
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tl/tlstate.h"

int tlopen(const char* path) {
  LogState& s = tlstate();
  if (!s.path.empty() && s.path != path) {
    dseterr(derr::kMultipleLogs);
    return 0;
  }
  if (!s.path.empty() && s.handle >= 0) return 1;
  s.path = path;
  s.pending.clear();
  s.start = -1;
  int fd = sys::file_open(path, O_WRONLY);
  if (fd < 0) {
    dseterr(derr::kCantOpen, path, errno);
    return 0;
  }
  s.handle = fd;
  return 1;
}
