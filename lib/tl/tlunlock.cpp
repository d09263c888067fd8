// tlunlock: writes the record built since tllock to the end of the log in
// one write and syncs the log's data, so that its new length is on disk
// before the caller goes on to change the data file. Returns 1, or 0 with
// 1040 when the write or the sync fails; the log is then cut back to where
// the record began, so it never holds half a record (and a run-start record
// that went with it is written again before the next record). The lock
// tllock took on the log is let go.
#include <cerrno>

#include "err/derror.h"
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tl/tlstate.h"

int tlunlock() {
  LogState& s = tlstate();
  if (s.handle < 0 || s.start < 0) {
    s.pending.clear();
    dseterr(derr::kLogSeekError, nullptr, EBADF);
    return 0;
  }
  bool ok = true;
  if (!s.pending.empty()) {
    long w = sys::file_write_at(s.handle, s.pending.data(), s.pending.size(), s.start);
    if (w != static_cast<long>(s.pending.size())) {
      dseterr(derr::kLogWriteError, nullptr, w < 0 ? errno : EIO);
      ok = false;
    }
  }
  if (ok && sys::file_sync(s.handle) != 0) {
    dseterr(derr::kLogWriteError, nullptr, errno);
    ok = false;
  }
  if (ok) {
    if (s.own.size() >= LogState::kOwnKept) s.own.erase(s.own.begin());
    s.own.emplace_back(s.start, s.start + static_cast<int64_t>(s.pending.size()));
    if (s.run_start_pending) {
      s.run_start_written = true;
      s.run_start_at = s.start;
    }
  } else {
    (void)sys::file_truncate(s.handle, s.start);
  }
  s.run_start_pending = false;
  s.pending.clear();
  s.start = -1;
  // The record is whole (or cut off again): other writers may go on.
  (void)sys::file_lock(s.handle, sys::FileLock::Unlock);
  return ok ? 1 : 0;
}
