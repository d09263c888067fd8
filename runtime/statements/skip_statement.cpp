// skip_statement: the SKIP statement (opcode 6). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void skip_statement(Runtime&) { statement_not_supported("SKIP"); }
