// assign_statement: the Assign statement (opcode 51 and 52). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void assign_statement(Runtime&, int16_t) { statement_not_supported("Assign"); }
