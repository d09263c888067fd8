// operand_value: one expression operand, evaluated and popped. An operand
// that is one constant (most widths and precisions) is read in place while
// no trace is kept: the evaluator would push that number as a real and the
// pop would take it straight off again.
#include "output/operand_value.h"

#include "eval/value_stack.h"
#include "evaluate_expression.h"
#include "opcodes.h"
#include "runtime.h"
#include "values/value_env.h"

namespace {

constexpr int16_t kConstantCode = static_cast<int16_t>(Code::Constant);
constexpr int16_t kEndCode = static_cast<int16_t>(Code::End);

}  // namespace

Value operand_value(Runtime& rt) {
  if (rt.settings.trace == 0) {
    // The load-time code check saw this expression end, so a constant's
    // index and the word after it are there.
    const int16_t* const ip = rt.image.code.get() + rt.pc;
    if (ip[0] == kConstantCode && (ip[2] == kEndCode || ip[2] == kCodeStop)) {
      values_use_settings(&rt.settings);
      rt.pc += 3;
      return number_value(ValueType::Real, rt.image.constants[ip[1]]);
    }
  }
  evaluate_expression(rt);
  return pop_value();
}
