// update_statement: UPDATE (opcode 22): the fields' current values as a change
// of the data file; see change_statement.
#include "data/data_file.h"
#include "statements/change_statement.h"
#include "statements/statements.h"

void update_statement(Runtime& rt) { change_statement(rt, kOperationUpdate); }
