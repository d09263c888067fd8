// totals: report variables that sum another variable. A `t` total is reset
// to zero each time an expression reads it, an `r` total keeps growing; a
// total of an array without a TOTAL subscript is an array of sums.
#pragma once

#include "values/value.h"

struct Runtime;
struct VarSymbol;

// Types and stores of every total, before the report runs. Writes "invalid
// TOTAL subscript" for a subscript beyond the summed array; returns the
// number of such errors.
int setup_totals(Runtime& rt);

// Finds, for every variable, the totals its new value goes into (and the
// fields with totals of every file), so that the two routines below need
// not search the chain again; done by setup_report_variables. The plan holds
// while the table's chains, totals and flags stay as they were.
void plan_totals(Runtime& rt);
void forget_totals_plan(Runtime& rt);

// Adds value (V's current Value, which the addition may convert in place)
// into every total of V, and into the totals of those totals first. With a
// subscript (an element assignment), only the sums of that element grow.
void accumulate_totals(Runtime& rt, VarSymbol& v, Value& value, const Value* subscript);

// After a record of the file has become current: every field of its chain
// that has totals adds its current value into them.
void accumulate_file_totals(Runtime& rt, int file);
