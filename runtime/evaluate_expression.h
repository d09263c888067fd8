// evaluate_expression: the expression evaluator's entry point. It reads
// postfix codes at the program counter up to and including the end marker
// and leaves the expression's value on the value stack.
#pragma once

struct Runtime;

void evaluate_expression(Runtime& rt);
