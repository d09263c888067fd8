// set_statement: SET (opcode 5): a setting code and an expression whose
// value, read as a 16-bit integer, becomes the page setting, the trace switch
// or No Output. A bad code is told only in the trace and changes nothing.
#include "interpreter.h"
#include "messages.h"
#include "output/operand_value.h"
#include "output/report_output.h"
#include "statements/statements.h"
#include "values/value_access.h"

namespace {

const char* setting_trace_name(int code) {
  switch (code) {
    case 1: return "Pagelength\n";
    case 2: return "Pagewidth\n";
    case 4: return "Maxpages\n";
    case 5: return "Skippages\n";
    case 6: return "Firstline\n";
    case 7: return "Lastline\n";
    case 8: return "Trace\n";
    case 9: return "No Output\n";
    default: return nullptr;
  }
}

}  // namespace

void set_statement(Runtime& rt) {
  const int16_t code = next_word(rt);
  if (const char* name = setting_trace_name(code)) {
    trace(rt, "SET\t%s", name);
  } else {
    trace(rt, "SET\tBad argument= %d", code);
  }
  const Value v = operand_value(rt);
  store_setting(rt, code, value_as_int(v));
}
