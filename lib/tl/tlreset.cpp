// tlreset: test seam: closes the log and forgets its path, the run-start
// record, the file identities given out and a fixed time, as at the start
// of a run.
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tl/tlstate.h"

void tlreset() {
  LogState& s = tlstate();
  if (s.handle >= 0) (void)sys::file_close(s.handle);
  s = LogState{};
}
