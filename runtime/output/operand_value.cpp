// operand_value: one expression operand, evaluated and popped. An operand
// that is one constant (most widths and precisions) is read in place while
// no trace is kept: the evaluator would push that number as a real and the
// pop would take it straight off again. So is, for the assignments, an
// operand that is one plain variable, or two plain numbers (variables or
// constants) and one arithmetic operator, or a file's end-of-file flag:
// the same values the evaluator would push, put together the way it would.
#include "output/operand_value.h"

#include "eval/plain_arithmetic.h"
#include "eval/value_stack.h"
#include "evaluate_expression.h"
#include "opcodes.h"
#include "runtime.h"
#include "values/operators.h"
#include "values/scratch_text.h"
#include "values/value_access.h"
#include "values/value_env.h"

namespace {

constexpr int16_t kConstantCode = static_cast<int16_t>(Code::Constant);
constexpr int16_t kEndCode = static_cast<int16_t>(Code::End);
constexpr int16_t kVariableCode = static_cast<int16_t>(Code::Variable);
constexpr int16_t kEofCode = static_cast<int16_t>(Code::Eof);

bool ends(int16_t code) { return code == kEndCode || code == kCodeStop; }

// The value a constant or a plain numeric variable (code and index at ip)
// pushes; false for any other code.
bool plain_number(const Runtime& rt, const int16_t* ip, Value& out) {
  if (ip[0] == kConstantCode) {
    out.type = ValueType::Real;
    out.flags = 0;
    value_set_number(out, rt.image.constants[ip[1]]);
    return true;
  }
  if (ip[0] != kVariableCode) return false;
  const Value* slot = plain_variable_slot(rt.image.vars[ip[1]]);
  if (slot == nullptr) return false;
  out.type = slot->type;
  out.flags = static_cast<uint16_t>(slot->flags & ~kValueOwned);
  value_copy_payload(out, *slot);
  return true;
}

// One variable alone, pushed as push_variable pushes it: a number as it
// is, a text without its ownership, a char field's text cut at its width.
bool lone_variable(const Runtime& rt, const int16_t* ip, Value& out) {
  const VarSymbol& v = rt.image.vars[ip[1]];
  const Value* slot = v.value;
  if ((v.flags & (kVarArray | kVarTotalReset)) || candidate_mode() || slot == nullptr) return false;
  out.type = slot->type;
  out.flags = static_cast<uint16_t>(slot->flags & ~kValueOwned);
  value_copy_payload(out, *slot);
  if (out.type == ValueType::Char) {
    out.type = ValueType::String;
    value_set_text(out, scratch_field_copy(value_text(out), v.esize > 0 ? static_cast<size_t>(v.esize) : 0));
  }
  return true;
}

}  // namespace

bool quick_operand(Runtime& rt, Value& out) {
  // The evaluator would push up to two values; with no room for them it
  // stops the run, so such an operand goes its way.
  if (rt.settings.trace != 0 || value_stack_depth() + 2 > kValueStackDepth) return false;
  const int16_t* const ip = rt.image.code.get() + rt.pc;
  // The load-time code check walked the expression: each word read below
  // is there, since the code before it takes an index word or does not end
  // the expression.
  if (ip[0] == kEofCode && ends(ip[2])) {
    // A loop's test of the end of a file: the flag as the evaluator pushes it.
    out = number_value(ValueType::Boolean, rt.image.files[ip[1]].eof_state == 1 ? 1.0 : 0.0);
    values_use_settings(&rt.settings);
    rt.pc += 3;
    return true;
  }
  if (ip[0] != kVariableCode && ip[0] != kConstantCode) return false;
  if (ends(ip[2])) {
    if (ip[0] != kVariableCode || !lone_variable(rt, ip, out)) return false;
    values_use_settings(&rt.settings);
    rt.pc += 3;
    return true;
  }
  if ((ip[2] != kVariableCode && ip[2] != kConstantCode) || !is_arithmetic_operator(ip[4]) || !ends(ip[5])) return false;
  Value left, right;
  if (!plain_number(rt, ip, left) || !plain_number(rt, ip + 2, right)) return false;
  values_use_settings(&rt.settings);
  if (!arithmetic_fast(ip[4], left, right)) apply_operator(ip[4], left, right);
  rt.pc += 6;
  out.type = left.type;
  out.flags = left.flags;
  value_copy_payload(out, left);
  return true;
}

namespace {

// The constant of an operand that is one constant, or null: read in place
// only while no trace is kept. The load-time code check saw the expression
// end, so a constant's index and the word after it are there.
const double* lone_constant(const Runtime& rt) {
  if (rt.settings.trace != 0) return nullptr;
  const int16_t* const ip = rt.image.code.get() + rt.pc;
  if (ip[0] != kConstantCode || (ip[2] != kEndCode && ip[2] != kCodeStop)) return nullptr;
  return &rt.image.constants[ip[1]];
}

// Steps over the lone constant, as evaluating it would.
void pass_constant(Runtime& rt) {
  values_use_settings(&rt.settings);
  rt.pc += 3;
}

// Evaluates the operand at the program counter and hands back its value,
// which stays readable until the next push. The stack returns to the depth
// it had before: values that a malformed expression leaves under its result
// never reach a later statement (they may refer to texts that are freed by
// then), and an expression that produced no value of its own stops the run
// as popping an empty stack does.
const Value& evaluate_operand(Runtime& rt) {
  const int before = value_stack_depth();
  evaluate_expression(rt);
  const int after = value_stack_depth();
  if (after <= before) value_stack_underflow();
  g_value_stack.depth = before;
  return g_value_stack.slot[after - 1];
}

}  // namespace

Value operand_value(Runtime& rt) {
  Value v;
  operand_value_into(rt, v);
  return v;
}

void operand_value_into(Runtime& rt, Value& out) {
  if (const double* x = lone_constant(rt)) {
    pass_constant(rt);
    out.type = ValueType::Real;
    out.flags = 0;
    value_set_number(out, *x);
    return;
  }
  if (quick_operand(rt, out)) return;
  const Value& top = evaluate_operand(rt);
  out.type = top.type;
  out.flags = top.flags;
  value_copy_payload(out, top);
}

int16_t operand_int(Runtime& rt) {
  if (const double* x = lone_constant(rt)) {
    pass_constant(rt);
    return cut_to_16_bits(*x);
  }
  return value_as_int(evaluate_operand(rt));
}
