// read_next: the next record of a file that satisfies its selection
// condition, and the condition test itself (candidate-record mode).
#include <cstring>

#include "data/data_file.h"
#include "err/derror.h"
#include "eval/value_stack.h"
#include "evaluate_expression.h"
#include "interrupt.h"
#include "runtime.h"
#include "values/scratch_text.h"
#include "values/value_access.h"

bool selection_condition_holds(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  set_candidate_mode(true);
  load_other_values(rt, file);
  mark_other_values_loaded(file);  // a condition reads only: any record it looks up loads again
  const int saved = rt.pc;
  const int depth = value_stack_depth();
  rt.pc = f.selection_condition;
  evaluate_expression(rt);
  bool holds = false;
  if (value_stack_depth() > depth) holds = value_as_boolean(pop_value()) != 0;
  while (value_stack_depth() > depth) pop_value();  // a condition that left more than its value
  scratch_reset();
  rt.pc = saved;
  set_candidate_mode(false);
  return holds;
}

int read_next(Runtime& rt, int file) {
  // Only a record found keeps the mark that its values were loaded.
  drop_other_values_loaded();
  FileSymbol& f = rt.image.files[file];
  if (f.eof_state == kEofRestart) reset_read_state(f, false);
  if (f.eof_state == kEofAtEnd) return 1;
  derror();
  const bool tested = f.selection_condition > 0 && f.selection_condition < rt.image.code_size;
  for (;;) {
    stop_if_interrupted();  // between two records no change is under way
    read_one_record(rt, file);
    if (f.eof_state != kEofReading || f.error != 0) {
      drop_other_values_loaded();
      if (f.buffer_a != nullptr && f.record_length > 0)
        std::memset(f.buffer_a, 0, static_cast<size_t>(f.record_length));
      return 1;
    }
    if (tested && !selection_condition_holds(rt, file)) continue;
    return 0;
  }
}
