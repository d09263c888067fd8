// insert_statement: INSERT (opcode 24): the fields' current values as a change
// of the data file; see change_statement.
#include "data/data_file.h"
#include "statements/change_statement.h"
#include "statements/statements.h"

void insert_statement(Runtime& rt) { change_statement(rt, kOperationInsert); }
