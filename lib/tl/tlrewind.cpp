// tlrewind: cuts the log back to a length that tlmark gave, taking out the
// records of a change that was then undone. A run-start record that goes
// with them is written again before the next record. Nothing for -1.
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tl/tlstate.h"

void tlrewind(int64_t mark) {
  LogState& s = tlstate();
  if (mark < 0 || s.handle < 0) return;
  int64_t end = sys::file_size(s.handle);
  if (end <= mark) return;
  // The run-start record went out with the first record of this run, at
  // run_start_at: a mark at or before it cuts the run start off too.
  if (s.run_start_written && mark <= s.run_start_at) s.run_start_written = false;
  if (sys::file_truncate(s.handle, mark) == 0) (void)sys::file_sync(s.handle);
}
