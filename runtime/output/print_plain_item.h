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

// Forgets what was read of the items of a run's code (a new run's code may
// lie where the old one did).
void print_plans_forget();
