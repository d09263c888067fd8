// operand_value: one expression operand, evaluated and popped. An operand
// that is one constant (most widths and precisions) is read in place while
// no trace is kept: the evaluator would push that number as a real and the
// pop would take it straight off again.
#include "output/operand_value.h"

#include "eval/value_stack.h"
#include "evaluate_expression.h"
#include "opcodes.h"
#include "runtime.h"
#include "values/value_access.h"
#include "values/value_env.h"

namespace {

constexpr int16_t kConstantCode = static_cast<int16_t>(Code::Constant);
constexpr int16_t kEndCode = static_cast<int16_t>(Code::End);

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
