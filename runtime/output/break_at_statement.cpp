// break_at_statement: Break AT (opcode 9) and CHECK (opcode 8). They record a
// block — the code right after the statement's words — as the report or page
// heading or footing, or, with a field list, as a control break on the Start
// or End list; then execution goes on at the skip target, past the block.
#include "interpreter.h"
#include "messages.h"
#include "opcodes.h"
#include "output/breaks.h"
#include "output/operand_value.h"
#include "runtime.h"
#include "statements/statements.h"
#include "values/value_heap.h"

namespace {

// Reads the field list into a new structure on the list chosen by when.
BreakControl* build_break(Runtime& rt, int16_t when, int16_t file) {
  const int16_t count = next_word(rt);
  BreakControl* q = new_break(when == kBreakStart ? start_breaks() : end_breaks(), count, file);
  for (int i = 0; i < count; ++i) {
    const int16_t code = next_word(rt);
    VarSymbol& v = rt.image.vars[next_word(rt)];
    q->items[i].var = &v;
    trace(rt, "\n\t\t\t%s", v.name);
    if (code != static_cast<int16_t>(Code::Variable)) {
      trace(rt, "\n\t\t\tSubscript is:\n");
      Value s = operand_value(rt);
      q->items[i].subscript = value_copy_owned(s, 0);
    }
  }
  trace(rt, "\n");
  return q;
}

}  // namespace

void break_at_statement(Runtime& rt, int16_t opcode) {
  int16_t file = static_cast<int16_t>(rt.var_file);  // Break AT on fields watches the report variables
  if (opcode == static_cast<int16_t>(Op::Check)) {
    file = next_word(rt);
    next_word(rt);
    next_word(rt);
    trace(rt, "CHECK\tFile: %s\n\t", rt.image.files[file].name);
  }
  const int16_t skip_target = next_word(rt);
  const int16_t when = next_word(rt);
  const int16_t what = next_word(rt);
  trace(rt, "Break AT ");
  if (when == kBreakStart) trace(rt, "Start of ");
  else if (when == kBreakEnd) trace(rt, "End of ");
  else trace(rt, "Bad when argument = %d\n", when);
  if (what == kBreakPage) trace(rt, "Page\n");
  else if (what == kBreakReport) trace(rt, "Report\n");
  else if (what != kBreakFields) trace(rt, "Bad argument: %d\n", what);

  BreakControl* q = what == kBreakFields ? build_break(rt, when, file) : nullptr;
  const BlockPos block = rt.pc;
  PageState& page = rt.page;
  switch (what) {
    case kBreakFields: q->block = block; break;
    case kBreakPage: (when == kBreakStart ? page.start_of_page : page.end_of_page) = block; break;
    case kBreakReport: (when == kBreakStart ? page.start_of_report : page.end_of_report) = block; break;
    default: break;
  }
  trace(rt, "\t\tSkip to %d\n", line_number(rt.image, skip_target));
  jump(rt, skip_target);
}
