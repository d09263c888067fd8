// change_statement: INSERT, UPDATE and DELETE share one shape: the fields'
// values go into buffer A, the library makes the change, the status is set
// and the other values are loaded from buffer A again. The fields' values
// and the end-of-file state do not change; the report learns the outcome
// from the File-Full and Error operands.
#pragma once

struct Runtime;

void change_statement(Runtime& rt, int operation);
