// tlreset: test seam: closes the log and forgets its path, the run-start
// record, the file identities given out and a fixed time, as at the start
// of a run. Identities given out after it count from 1, without the
// process number, so that tests can compare log bytes.
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tl/tlstate.h"

void tlreset() {
  LogState& s = tlstate();
  if (s.handle >= 0) (void)sys::file_close(s.handle);
  s = LogState{};
  // Tests compare log bytes: identities count from 1.
  s.plain_identities = true;
}
