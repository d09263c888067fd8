// setup_variables: value slots for the special variables and parameters (the
// _parmf entry) and for the report variables and totals (the _varf entry),
// made once before the report runs.
#pragma once

struct Runtime;
struct Value;

// $page 1, $line 0, $column 1, $todays_date, $todays_time, $FALSE, $TRUE;
// any other name is a parameter read from the environment (the name less its
// "$"): a string when set, else the real 0.0 after "unknown parameter: %s\n".
void setup_special_variables(Runtime& rt);

// Two slots per report variable (type, flags with unallocated, zero), then
// the totals. Returns the number of errors (invalid TOTAL subscripts).
int setup_report_variables(Runtime& rt);

// A value structure for a variable the set-up gave no slot (one off its
// file's chain); it goes with the run's other slots.
Value* new_lone_slot(Runtime& rt);

// Gives back what this run made for its variables: the slots (on the chains
// or off them), their texts and stores, the break lists with their copies.
// Slots a caller put in place itself are left alone. Done at exit, or before
// another run in the same process.
void release_report_variables(Runtime& rt);
