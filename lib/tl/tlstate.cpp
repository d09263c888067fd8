// tlstate: the transaction log's library state and the small helpers the
// tl routines share.
#include "tl/tlstate.h"

#include <unistd.h>

#include <ctime>

#include "d/d.h"

LogState& tlstate() {
  static LogState state;
  return state;
}

void tlput(const void* bytes, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  tlstate().pending.insert(tlstate().pending.end(), b, b + n);
}

uint32_t tlnow() {
  const LogState& s = tlstate();
  if (s.fixed_time >= 0) return static_cast<uint32_t>(s.fixed_time);
  return static_cast<uint32_t>(std::time(nullptr));
}

uint32_t tlidentity(FileControlBlock* file) {
  if (file->log_identity == 0) {
    LogState& s = tlstate();
    if (s.last_identity == 0 && !s.plain_identities) {
      // Several processes may write to one log at once: the process
      // number in the high bits keeps their files' identities apart.
      s.last_identity = (static_cast<uint32_t>(getpid()) & kProcessMask) << kFileBits;
    }
    if (++s.last_identity == 0) ++s.last_identity;  // 0 means "none yet"
    file->log_identity = s.last_identity;
  }
  return file->log_identity;
}
