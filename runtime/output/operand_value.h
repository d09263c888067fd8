// operand_value: evaluates the expression operand at the program counter and
// takes its value off the value stack, for the statements of this folder.
#pragma once

#include "values/value.h"

struct Runtime;

Value operand_value(Runtime& rt);

// The same operand stored into out field by field, so that a later read of
// its number takes it from one store (a Value returned whole comes back
// split across two).
void operand_value_into(Runtime& rt, Value& out);

// The quick way of operand_value_into for an operand that is one plain
// variable, or two constants or plain numeric variables and one arithmetic
// operator, or one file's end-of-file flag, while no trace is kept: the value the evaluator would give,
// with the program counter past the operand. False, having read and done
// nothing, for every other operand.
bool quick_operand(Runtime& rt, Value& out);

// The operand as value_as_int reads it, read where the evaluator left it.
int16_t operand_int(Runtime& rt);
