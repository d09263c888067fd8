// test_statement: Test (opcode 4), the report's conditional jump: a target
// for a true condition, one for a false one, then the condition.
#include "interpreter.h"
#include "messages.h"
#include "output/operand_value.h"
#include "runtime.h"
#include "statements/statements.h"
#include "values/value_access.h"

void test_statement(Runtime& rt) {
  const int16_t if_true = next_word(rt);
  const int16_t if_false = next_word(rt);
  if (rt.settings.trace) trace(rt, "Test\n");
  const bool c = value_as_boolean(operand_value(rt)) != 0;
  const int16_t target = c ? if_true : if_false;
  if (rt.settings.trace)
    trace(rt, c ? "\t\tTrue, Goto %d\n" : "\t\tFalse, Goto %d\n", line_number(rt.image, target));
  jump(rt, target);
}
