// break_at_statement: the Break AT statement (opcode 8 CHECK and 9). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void break_at_statement(Runtime&, int16_t opcode) { statement_not_supported(opcode == 8 ? "CHECK" : "Break AT"); }
