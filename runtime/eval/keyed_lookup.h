// keyed_lookup: the expression code 94, a lookup of a record by key inside
// an expression. It reads its own operand words at the program counter and
// pushes its result on the ValueStack.
#pragma once

struct Runtime;

void keyed_lookup(Runtime& rt);
