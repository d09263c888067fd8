// after_read: what follows every read of a record: the footings see the
// record just read in the fields' other values, then it becomes current,
// its totals grow and the headings see it. The record is decoded once
// unless a footing ran between.
#include "data/data_file.h"
#include "interpreter.h"
#include "output/breaks.h"
#include "output/totals.h"
#include "runtime.h"

namespace {

struct Footings {
  Runtime* rt;
  bool ran;
};

void run_footing(void* ctx, BlockPos pos) {
  auto& footings = *static_cast<Footings*>(ctx);
  footings.ran = true;
  run_block(*footings.rt, pos);
}

}  // namespace

void after_read_sequence(Runtime& rt, int file, bool found) {
  // The test of a selection condition may have decoded the record already.
  if (!take_other_values_loaded(rt, file)) load_other_values(rt, file);
  Footings footings{&rt, false};
  run_breaks(end_breaks(), static_cast<int16_t>(file), nullptr, run_footing, &footings);
  if (!found) return;
  // A footing's statements may have changed any slot: the record is then
  // decoded again.
  if (footings.ran)
    make_current(rt, file);
  else
    make_decoded_current(rt, file);
  accumulate_file_totals(rt, file);
  run_breaks(rt, start_breaks(), static_cast<int16_t>(file), nullptr);
}
