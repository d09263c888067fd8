// skip_statement: SKIP (opcode 6): line ends up to the line its expression
// names, never backwards and only within the page body.
#include "messages.h"
#include "output/operand_value.h"
#include "output/page_break.h"
#include "output/report_output.h"
#include "runtime.h"
#include "statements/statements.h"
#include "values/scratch_text.h"
#include "values/value_access.h"

void skip_statement(Runtime& rt) {
  if (rt.settings.trace) trace(rt, "SKIP\tto line\n");
  const Value v = operand_value(rt);
  skip_to_line(report_pager(rt), value_as_int(v));
  scratch_reset();  // the expression's texts are done with
}
