// tlrewind: cuts the log back to a length that tlmark gave, taking out the
// records of a change that was then undone. A run-start record that goes
// with them is written again before the next record. Nothing for -1.
//
// Other processes may append to the same log: the log is cut back only
// when everything after the mark is this process's own records, one after
// the other up to the end; a record of another process among them stays,
// and so do the records around it.
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tl/tlstate.h"

namespace {

// True when the bytes from mark to end are exactly records this process
// wrote.
bool only_own_records(const LogState& s, int64_t mark, int64_t end) {
  int64_t at = mark;
  for (const auto& [start, stop] : s.own) {
    if (stop <= mark) continue;
    if (start != at) return false;
    at = stop;
  }
  return at == end;
}

}  // namespace

void tlrewind(int64_t mark) {
  LogState& s = tlstate();
  if (mark < 0 || s.handle < 0) return;
  if (sys::file_lock_wait(s.handle, sys::FileLock::Write) != 0) return;
  int64_t end = sys::file_size(s.handle);
  if (end > mark && only_own_records(s, mark, end)) {
    // The run-start record went out with the first record of this run, at
    // run_start_at: a mark at or before it cuts the run start off too.
    if (s.run_start_written && mark <= s.run_start_at) s.run_start_written = false;
    if (sys::file_truncate(s.handle, mark) == 0) (void)sys::file_sync(s.handle);
    while (!s.own.empty() && s.own.back().second > mark) s.own.pop_back();
  }
  (void)sys::file_lock(s.handle, sys::FileLock::Unlock);
}
