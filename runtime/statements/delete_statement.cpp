// delete_statement: the DELETE statement (opcode 23). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void delete_statement(Runtime&) { statement_not_supported("DELETE"); }
