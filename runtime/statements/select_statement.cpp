// select_statement: the SELECT statement (opcode 10). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void select_statement(Runtime&) { statement_not_supported("SELECT"); }
