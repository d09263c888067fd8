// test_statement: the Test statement (opcode 4). Not built yet: stops the run with a
// clear message until its handler lands.
#include "statements/statements.h"

void test_statement(Runtime&) { statement_not_supported("Test"); }
