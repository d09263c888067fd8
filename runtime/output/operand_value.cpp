// operand_value: one expression operand, evaluated and popped.
#include "output/operand_value.h"

#include "eval/value_stack.h"
#include "evaluate_expression.h"

Value operand_value(Runtime& rt) {
  evaluate_expression(rt);
  return pop_value();
}
