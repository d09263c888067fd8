// tllock: starts a record at the end of the log; an empty log gets its
// first two words. Returns 1, or 0 with 1041 when the end cannot be found
// (also when no log is open).
#include "tl/tl.h"
#include "tl/tlformat.h"
#include "tl/tlstate.h"

int tllock() {
  LogState& s = tlstate();
  s.pending.clear();
  s.run_start_pending = false;
  s.start = -1;
  int64_t end = tlmark();
  if (end < 0) return 0;
  s.start = end;
  if (end == 0) {
    uint8_t magic[tlf::kMagicBytes];
    tlf::put16(magic, kLogMagic1);
    tlf::put16(magic + 2, kLogMagic2);
    tlput(magic, sizeof magic);
  }
  return 1;
}
