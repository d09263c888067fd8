// tllock: starts a record at the end of the log; an empty log gets its
// first two words. Several processes may append to one log (each writing
// the changes of its own data files): the log is locked from here to
// tlunlock, waiting for another writer's record to be complete, so that
// the end found here is still the end when the record is written. Returns
// 1, or 0 with 1041 when the end cannot be found (also when no log is
// open).
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tl/tlformat.h"
#include "tl/tlstate.h"

int tllock() {
  LogState& s = tlstate();
  s.pending.clear();
  s.run_start_pending = false;
  s.start = -1;
  // A file system without such locks still takes the record, as a log
  // written by one process at a time.
  if (s.handle >= 0) (void)sys::file_lock_wait(s.handle, sys::FileLock::Write);
  int64_t end = tlmark();
  if (end < 0) {
    if (s.handle >= 0) (void)sys::file_lock(s.handle, sys::FileLock::Unlock);
    return 0;
  }
  s.start = end;
  if (end == 0) {
    uint8_t magic[tlf::kMagicBytes];
    tlf::put16(magic, kLogMagic1);
    tlf::put16(magic + 2, kLogMagic2);
    tlput(magic, sizeof magic);
  }
  return 1;
}
