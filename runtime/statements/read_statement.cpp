// read_statement: the READ statement (opcode 21). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void read_statement(Runtime&) { statement_not_supported("READ"); }
