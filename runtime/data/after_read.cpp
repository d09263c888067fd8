// after_read: what follows every read of a record: the footings see the
// record just read in the fields' other values, then it becomes current,
// its totals grow and the headings see it.
#include "data/data_file.h"
#include "output/breaks.h"
#include "output/totals.h"
#include "runtime.h"

void after_read_sequence(Runtime& rt, int file, bool found) {
  load_other_values(rt, file);
  run_breaks(rt, end_breaks(), static_cast<int16_t>(file), nullptr);
  if (!found) return;
  make_current(rt, file);
  accumulate_file_totals(rt, file);
  run_breaks(rt, start_breaks(), static_cast<int16_t>(file), nullptr);
}
