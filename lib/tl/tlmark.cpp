// tlmark: the log's present length, for tlrewind. Returns -1 with 1041
// recorded when no log is open or its length cannot be read: a change that
// could not be taken out of the log again must not be logged.
#include <cerrno>

#include "err/derror.h"
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tl/tlstate.h"

int64_t tlmark() {
  const LogState& s = tlstate();
  if (s.handle < 0) {
    dseterr(derr::kLogSeekError, nullptr, EBADF);
    return -1;
  }
  int64_t end = sys::file_size(s.handle);
  if (end < 0) dseterr(derr::kLogSeekError, nullptr, errno);
  return end;
}
