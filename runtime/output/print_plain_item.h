// print_plain_item: the quick way of a PRINT value item whose operands are
// each a lone variable, string or number: the value is read from its slot
// and formatted without a trip through the evaluator, with the same text
// as the evaluator's way.
#pragma once

#include <cstdint>

#include "output/page_state.h"

struct Runtime;

// Prints the value item of kind (6 value, 7 with a length, 8 with a length
// and a precision, 9 with a precision, 10 with USING) at the program counter
// when its operands are plain: the value a lone variable (no array, no total
// that resets, a slot set up, no candidate record under test), string or
// number, the length and precision lone numbers, the USING format a lone
// string; never while the trace is on. Returns false, having read and done
// nothing, for every other item.
bool print_plain_item(Runtime& rt, Pager& p, int16_t kind);

// Prints, at the program counter (the item word of a PRINT statement), the
// run of PRINT statements of plain items that follows, with the new line
// that closes it, as one statement after another would: the items go out
// where the page's next text goes while each fits on the line, and the
// first one that does not, or whose value is not plain, ends the run there;
// the program counter is then at the next statement for the interpreter.
// Never while the trace is on or a statement limit is set. Returns false,
// having done nothing, when the run would not be worth it or its first
// item is not plain.
bool print_plain_line(Runtime& rt);

// Forgets what was read of the items of a run's code (a new run's code may
// lie where the old one did).
void print_plans_forget();
