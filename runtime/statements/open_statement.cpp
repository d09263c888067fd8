// open_statement: the Open statement (opcode 20). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void open_statement(Runtime&) { statement_not_supported("Open"); }
