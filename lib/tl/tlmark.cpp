// tlmark: the log's present length, for tlrewind; -1 when no log is open
// or its length cannot be read.
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tl/tlstate.h"

int64_t tlmark() {
  const LogState& s = tlstate();
  if (s.handle < 0) return -1;
  return sys::file_size(s.handle);
}
