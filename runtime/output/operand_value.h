// operand_value: evaluates the expression operand at the program counter and
// takes its value off the value stack, for the statements of this folder.
#pragma once

#include "values/value.h"

struct Runtime;

Value operand_value(Runtime& rt);
