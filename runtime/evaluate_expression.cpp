// evaluate_expression: not built yet. The codes' operand indexes are already
// checked at load time; until the evaluator lands, a statement that needs an
// expression stops the run with a clear message.
#include "evaluate_expression.h"

#include "messages.h"

void evaluate_expression(Runtime&) { fatal("expressions are not supported yet"); }
