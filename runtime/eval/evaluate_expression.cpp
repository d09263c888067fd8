// evaluate_expression: reads postfix expression codes at the program counter
// up to and including the end marker (32, or -1) and leaves the value on
// the ValueStack. Each code is one trace line of three tabs, its text and
// a line end while Trace is on.
//
// The load-time code check has walked every expression the interpreter can
// reach with this same layout, so operand indexes are in range here.
// Subscripts nested more than 25 deep stop the run like a stack overflow.
#include "evaluate_expression.h"

#include <cmath>

#include "eval/eval_codes.h"
#include "eval/keyed_lookup.h"
#include "eval/value_stack.h"
#include "interpreter.h"
#include "messages.h"
#include "opcodes.h"
#include "runtime.h"
#include "values/operators.h"
#include "values/value_access.h"
#include "values/value_env.h"

namespace {

constexpr int16_t code_of(Code c) { return static_cast<int16_t>(c); }

// Top and second from top; the caller has made sure they exist.
inline Value& top() { return g_value_stack.slot[g_value_stack.depth - 1]; }

inline void need(int values) {
  if (g_value_stack.depth < values) value_stack_underflow();
}

inline bool is_plain_number(int16_t type) {
  return type == ValueType::Real || type == ValueType::Integer;
}

// +, -, * and / (by a non-zero divisor) on two integers or reals, with
// the result-type rules of apply_operator; false for anything else.
inline bool arithmetic_fast(int16_t code, Value& a, const Value& b) {
  if (!is_plain_number(a.type) || !is_plain_number(b.type)) return false;
  const double x = a.payload.number, y = b.payload.number;
  const bool integers = a.type == ValueType::Integer && b.type == ValueType::Integer;
  double r;
  switch (code) {
    case kOpAdd: r = x + y; break;
    case kOpSubtract: r = x - y; break;
    case kOpMultiply: r = x * y; break;
    case kOpDivide:
      if (y == 0.0) return false;
      a.type = ValueType::Real;
      a.payload.number = x / y;
      return true;
    default: return false;
  }
  a.type = integers ? int16_t{ValueType::Integer} : int16_t{ValueType::Real};
  a.payload.number = r;
  return true;
}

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

bool relation_holds(int16_t code, int c) {
  switch (code) {
    case kOpLess: return c < 0;
    case kOpLessEqual: return c <= 0;
    case kOpGreater: return c > 0;
    case kOpGreaterEqual: return c >= 0;
    case kOpEqual: return c == 0;
    default: return c != 0;
  }
}

void binary_operator(Runtime& rt, int16_t code) {
  if (rt.settings.trace) trace(rt, "%s", binary_trace_text(code));
  need(2);
  ValueStack& s = g_value_stack;
  Value& left = s.slot[s.depth - 2];
  Value& right = s.slot[s.depth - 1];
  if (!arithmetic_fast(code, left, right)) apply_operator(code, left, right);
  --s.depth;
}

void comparison(Runtime& rt, int16_t code) {
  need(2);
  ValueStack& s = g_value_stack;
  Value& left = s.slot[s.depth - 2];
  apply_operator(code, left, s.slot[s.depth - 1]);
  --s.depth;
  const int32_t c = cut_to_32_bits(left.payload.number);
  if (rt.settings.trace) trace(rt, "%s", compare_trace_text(code));
  left.type = ValueType::Boolean;
  left.payload.number = relation_holds(code, c) ? 1.0 : 0.0;
}

void unary_operator(Runtime& rt, int16_t code, const char* text) {
  if (rt.settings.trace) trace(rt, "%s", text);
  need(1);
  Value& v = top();
  apply_operator(code, v, v);
}

}  // namespace

void evaluate_nested(Runtime& rt, int nesting) {
  if (nesting > kValueStackDepth) value_stack_overflow();
  const bool tracing = rt.settings.trace != 0;
  int16_t code = next_word(rt);
  while (code != code_of(Code::End) && code != kCodeStop) {
    if (tracing) trace(rt, "\t\t\t");
    switch (code) {
      case code_of(Code::Constant): {
        const double x = rt.image.constants[next_word(rt)];
        if (tracing) trace(rt, "Push constant = %g", x);
        push_value(number_value(ValueType::Real, x));
        break;
      }
      case code_of(Code::Variable):
        push_variable(rt, next_word(rt));
        break;
      case code_of(Code::Element):
        push_element(rt, next_word(rt), nesting);
        break;
      case code_of(Code::String): {
        const char* text = rt.image.strings[next_word(rt)];
        if (tracing) trace(rt, "Push string = '%s'", text);
        push_value(string_value(text, kValueLiteral));
        break;
      }
      case code_of(Code::Eof):
      case code_of(Code::FileFull):
      case code_of(Code::Error):
        push_file_status(rt, code, next_word(rt));
        break;
      case kOpNegate:
        unary_operator(rt, code, "TOS := - TOS");
        break;
      case kOpAdd:
      case kOpSubtract:
      case kOpMultiply:
      case kOpDivide:
      case kOpRemainder:
      case kOpIntDivide:
      case kOpPower:
      case kOpAnd:
      case kOpOr:
        binary_operator(rt, code);
        break;
      case kOpLess:
      case kOpLessEqual:
      case kOpGreater:
      case kOpGreaterEqual:
      case kOpEqual:
      case kOpNotEqual:
        comparison(rt, code);
        break;
      case kOpNot:
        unary_operator(rt, code, "TOS := NOT TOS");
        break;
      case kOpRound:
        unary_operator(rt, code, "TOS := ROUND (TOS)");
        break;
      case code_of(Code::MakeDate):
      case code_of(Code::Year):
      case code_of(Code::Month):
      case code_of(Code::Day):
      case code_of(Code::MakeTime):
      case code_of(Code::Hour):
      case code_of(Code::Minute):
      case code_of(Code::Second):
        date_time_code(rt, code);
        break;
      case code_of(Code::Lookup):
        keyed_lookup(rt);
        break;
      default:
        if (tracing) trace(rt, "Bad operand: %d", code);
        break;
    }
    code = next_word(rt);
    if (tracing) trace(rt, "\n");
  }
}

void evaluate_expression(Runtime& rt) {
  values_use_settings(&rt.settings);
  evaluate_nested(rt, 0);
}
