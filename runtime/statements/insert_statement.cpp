// insert_statement: the INSERT statement (opcode 24). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void insert_statement(Runtime&) { statement_not_supported("INSERT"); }
