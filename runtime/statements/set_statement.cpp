// set_statement: the SET statement (opcode 5). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void set_statement(Runtime&) { statement_not_supported("SET"); }
