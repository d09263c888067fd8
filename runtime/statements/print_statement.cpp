// print_statement: the PRINT statement (opcode 7). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void print_statement(Runtime&) { statement_not_supported("PRINT"); }
