// update_statement: the UPDATE statement (opcode 22). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void update_statement(Runtime&) { statement_not_supported("UPDATE"); }
