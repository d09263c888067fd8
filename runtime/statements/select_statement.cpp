// select_statement: the SELECT statement (opcode 10, traced as "Match"):
// mode, FILE index, continuation, condition, condition tree, sort
// order. The last three point at code placed between the statement
// and its continuation, where the run goes on.
#include "interpreter.h"
#include "select/select_file.h"
#include "statements/statements.h"

void select_statement(Runtime& rt) {
  SelectOperands op{};
  op.mode = next_word(rt);
  op.file = next_word(rt);
  const int16_t continuation = next_word(rt);
  op.condition = next_word(rt);
  op.tree = next_word(rt);
  op.sort = next_word(rt);
  select_file(rt, op);
  jump(rt, continuation);
}
