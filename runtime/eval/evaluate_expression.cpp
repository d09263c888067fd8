// evaluate_expression: reads postfix expression codes at the program counter
// up to and including the end marker (32, or -1) and leaves the value on
// the ValueStack. Each code is one trace line of three tabs, its text and
// a line end while Trace is on.
//
// The load-time code check has walked every expression the interpreter can
// reach with this same layout, so operand indexes are in range here.
// Subscripts nested more than 25 deep stop the run like a stack overflow.
//
// The loop keeps the program counter and the stack top in locals and hands
// them back (sync_out / sync_in) around the codes handled out of line, so
// that the common codes cost no memory round trip through rt.pc and the
// stack depth.
#include "evaluate_expression.h"

#include <cmath>

#include "eval/eval_codes.h"
#include "eval/keyed_lookup.h"
#include "eval/plain_arithmetic.h"
#include "eval/value_stack.h"
#include "messages.h"
#include "opcodes.h"
#include "runtime.h"
#include "values/operators.h"
#include "values/value_access.h"
#include "values/value_env.h"

namespace {

constexpr int16_t code_of(Code c) { return static_cast<int16_t>(c); }

const char* binary_trace_text(int16_t code) {
  switch (code) {
    case kOpAdd: return "TOS := TOS-1 + TOS";
    case kOpSubtract: return "TOS := TOS-1 - TOS";
    case kOpMultiply: return "TOS := TOS-1 * TOS";
    case kOpDivide: return "TOS := TOS-1 / TOS";
    case kOpRemainder: return "TOS := remainder (TOS-1 / TOS)";
    case kOpIntDivide: return "TOS := int (TOS-1 / TOS)";
    case kOpPower: return "TOS := TOS-1 ** TOS";
    case kOpAnd: return "TOS := TOS-1 && TOS";
    default: return "TOS := TOS-1 !! TOS";
  }
}

const char* compare_trace_text(int16_t code) {
  switch (code) {
    case kOpLess: return "TOS := compare (TOS-1, TOS, <)";
    case kOpLessEqual: return "TOS := compare (TOS-1, TOS, <=)";
    case kOpGreater: return "TOS := compare (TOS-1, TOS, >)";
    case kOpGreaterEqual: return "TOS := compare (TOS-1, TOS, >=)";
    case kOpEqual: return "TOS := compare (TOS-1, TOS, =)";
    default: return "TOS := compare (TOS-1, TOS, !=)";
  }
}

bool relation_holds(int16_t code, int32_t c) {
  switch (code) {
    case kOpLess: return c < 0;
    case kOpLessEqual: return c <= 0;
    case kOpGreater: return c > 0;
    case kOpGreaterEqual: return c >= 0;
    case kOpEqual: return c == 0;
    default: return c != 0;
  }
}

// The comparison of left and right as compare_values gives it, through
// apply_operator's conversions (which may change both in place).
inline int32_t comparison_result(int16_t code, Value& left, Value& right) {
  if (is_plain_number(left.type) && is_plain_number(right.type)) {
    const double x = value_number(left), y = value_number(right);
    return x < y ? -1 : (x == y ? 0 : 1);
  }
  apply_operator(code, left, right);
  return cut_to_32_bits(value_number(left));
}

// The loop, compiled once with the trace and once without it.
template <bool tracing>
void run_codes(Runtime& rt, int nesting) {
  const int16_t* const code_base = rt.image.code.get();
  const double* const constants = rt.image.constants.get();
  Value* const stack_base = g_value_stack.slot;
  Value* const stack_end = stack_base + kValueStackDepth;
  const int16_t* ip = code_base + rt.pc;
  Value* sp = stack_base + g_value_stack.depth;  // the first free slot

  auto sync_out = [&] {
    rt.pc = static_cast<int>(ip - code_base);
    g_value_stack.depth = static_cast<int>(sp - stack_base);
  };
  auto sync_in = [&] {
    ip = code_base + rt.pc;
    sp = stack_base + g_value_stack.depth;
  };
  auto room = [&] {
    if (sp == stack_end) value_stack_overflow();
  };
  auto need = [&](int values) {
    if (sp - stack_base < values) value_stack_underflow();
  };

  int16_t code = *ip++;
  while (code != code_of(Code::End) && code != kCodeStop) {
    if constexpr (tracing) trace(rt, "\t\t\t");
    switch (code) {
      case code_of(Code::Constant): {
        const double x = constants[*ip++];
        if constexpr (tracing) trace(rt, "Push constant = %g", x);
        room();
        sp->type = ValueType::Real;
        sp->flags = 0;
        value_set_number(*sp, x);
        ++sp;
        break;
      }
      case code_of(Code::Variable): {
        const int16_t index = *ip++;
        const Value* slot = tracing ? nullptr : plain_variable_slot(rt.image.vars[index]);
        if (slot) {
          room();
          sp->type = slot->type;
          sp->flags = static_cast<uint16_t>(slot->flags & ~kValueOwned);
          value_copy_payload(*sp, *slot);
          ++sp;
        } else {
          sync_out();
          push_variable(rt, index);
          sync_in();
        }
        break;
      }
      case code_of(Code::String): {
        const char* text = rt.image.strings[*ip++];
        if constexpr (tracing) trace(rt, "Push string = '%s'", text);
        room();
        *sp++ = string_value(text, kValueLiteral);
        break;
      }
      case code_of(Code::Element): {
        const int16_t index = *ip++;
        sync_out();
        push_element(rt, index, nesting);
        sync_in();
        break;
      }
      case code_of(Code::Eof):
      case code_of(Code::FileFull):
      case code_of(Code::Error): {
        const int16_t file = *ip++;
        sync_out();
        push_file_status(rt, code, file);
        sync_in();
        break;
      }
      case kOpLess:
      case kOpLessEqual:
      case kOpGreater:
      case kOpGreaterEqual:
      case kOpEqual:
      case kOpNotEqual: {
        need(2);
        Value& left = sp[-2];
        const int32_t c = comparison_result(code, left, sp[-1]);
        --sp;
        if constexpr (tracing) trace(rt, "%s", compare_trace_text(code));
        left.type = ValueType::Boolean;
        value_set_number(left, relation_holds(code, c) ? 1.0 : 0.0);
        break;
      }
      case kOpNegate:
      case kOpNot:
      case kOpRound: {
        if constexpr (tracing) {
          trace(rt, "%s", code == kOpNegate ? "TOS := - TOS"
                          : code == kOpNot  ? "TOS := NOT TOS"
                                            : "TOS := ROUND (TOS)");
        }
        need(1);
        apply_operator(code, sp[-1], sp[-1]);
        break;
      }
      case code_of(Code::MakeDate):
      case code_of(Code::Year):
      case code_of(Code::Month):
      case code_of(Code::Day):
      case code_of(Code::MakeTime):
      case code_of(Code::Hour):
      case code_of(Code::Minute):
      case code_of(Code::Second):
        sync_out();
        date_time_code(rt, code);
        sync_in();
        break;
      case code_of(Code::Lookup):
        sync_out();
        keyed_lookup(rt, nesting);
        sync_in();
        break;
      default: {
        // The arithmetic operators, whose list the quick operands share;
        // any other code here is no operand.
        if (!is_arithmetic_operator(code)) {
          if constexpr (tracing) trace(rt, "Bad operand: %d", code);
          break;
        }
        if constexpr (tracing) trace(rt, "%s", binary_trace_text(code));
        need(2);
        Value& left = sp[-2];
        if (!arithmetic_fast(code, left, sp[-1])) apply_operator(code, left, sp[-1]);
        --sp;
        break;
      }
    }
    code = *ip++;
    if constexpr (tracing) trace(rt, "\n");
  }
  sync_out();
}

}  // namespace

void evaluate_nested(Runtime& rt, int nesting) {
  if (nesting > kValueStackDepth) value_stack_overflow();
  if (rt.settings.trace != 0) {
    run_codes<true>(rt, nesting);
  } else {
    run_codes<false>(rt, nesting);
  }
}

void evaluate_expression(Runtime& rt) {
  values_use_settings(&rt.settings);
  evaluate_nested(rt, 0);
}
