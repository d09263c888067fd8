// push_variable: the operand codes that read the report's tables: a
// variable or field (51), an array element (52) and a file's Eof,
// File-Full and Error flags (54 to 56).
#include <cstring>

#include "eval/eval_codes.h"
#include "eval/trace_value_text.h"
#include "eval/value_stack.h"
#include "messages.h"
#include "opcodes.h"
#include "runtime.h"
#include "values/array_values.h"
#include "values/scratch_text.h"

namespace {

// Fields of data files read their previous slot (the record under test)
// in candidate-record mode.
bool reads_record_under_test(const Runtime& rt, const VarSymbol& v) {
  return candidate_mode() && v.file != rt.var_file && v.file != rt.parm_file;
}

// A total with flag t is set back to 0 once pushed (texts: zero bytes).
void reset_total(VarSymbol& v) {
  Value* slot = v.value;
  if (!slot) return;
  if (is_text_type(slot->type)) {
    char* text = slot->payload.text;
    if (text && v.length > 0) std::memset(text, 0, strnlen(text, v.length));
  } else {
    slot->payload.number = 0.0;
  }
}

}  // namespace

void push_variable(Runtime& rt, int var_index) {
  VarSymbol& v = rt.image.vars[var_index];
  if (v.flags & kVarArray) {
    warning("can't reference entire array `%s'\n", v.name);
    push_value(zero_value());
    return;
  }
  const Value* source = reads_record_under_test(rt, v) ? v.other_value : v.value;
  // A slot that set-up never filled reads as no value.
  Value copy = source ? *source : number_value(ValueType::None, 0.0);
  copy.flags &= ~kValueOwned;
  const bool resets = (v.flags & kVarTotalReset) && !candidate_mode();
  if (copy.type == ValueType::Char) {
    copy.type = ValueType::String;
    set_text_ref(copy, scratch_copy(copy.payload.text, v.esize > 0 ? v.esize : 0, true));
  } else if (copy.type == ValueType::String && resets && copy.payload.text) {
    // The reset below zeroes the variable's own text: keep what was pushed.
    set_text_ref(copy, scratch_copy(copy.payload.text, std::strlen(copy.payload.text), false));
  }
  if (rt.settings.trace) trace(rt, "Push variable: %d %s = %s", var_index, v.name, trace_value_text(copy));
  push_value(copy);
  if (resets) reset_total(v);
}

void push_element(Runtime& rt, int var_index, int nesting) {
  VarSymbol& v = rt.image.vars[var_index];
  if (rt.settings.trace) {
    trace(rt, "Push array element: %d %s\n", var_index, v.name);
    trace(rt, "\t\t\tSubscript =\n");
  }
  evaluate_nested(rt, nesting + 1);
  const Value subscript = pop_value();
  const bool use_current = !candidate_mode();
  Value element{};
  array_fetch(v, subscript, element, use_current);
  push_value(element);
  if ((v.flags & kVarTotalReset) && use_current) array_store(v, subscript, zero_value(), true);
  if (rt.settings.trace) trace(rt, "\t\t\tValue pushed = %s\n", trace_value_text(element));
}

void push_file_status(Runtime& rt, int16_t code, int file_index) {
  const FileSymbol& f = rt.image.files[file_index];
  const bool tracing = rt.settings.trace != 0;
  switch (static_cast<Code>(code)) {
    case Code::Eof:
      if (tracing) trace(rt, "Push Eof on file: %s\n", f.name);
      push_value(number_value(ValueType::Boolean, f.eof_state == 1 ? 1.0 : 0.0));
      break;
    case Code::FileFull:
      if (tracing) trace(rt, "Push File-Full on file: %s\n", f.name);
      push_value(number_value(ValueType::Boolean, f.file_full));
      break;
    default:
      if (tracing) trace(rt, "Push Error on file: %s\n", f.name);
      push_value(number_value(ValueType::Integer, f.error));
      break;
  }
}
