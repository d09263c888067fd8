// setup_variables: value slots for the special variables and parameters (the
// _parmf entry) and for the report variables and totals (the _varf entry),
// made once before the report runs.
#pragma once

struct Runtime;

// $page 1, $line 0, $column 1, $todays_date, $todays_time, $FALSE, $TRUE;
// any other name is a parameter read from the environment (the name less its
// "$"): a string when set, else the real 0.0 after "unknown parameter: %s\n".
void setup_special_variables(Runtime& rt);

// Two slots per report variable (type, flags with unallocated, zero), then
// the totals. Returns the number of errors (invalid TOTAL subscripts).
int setup_report_variables(Runtime& rt);
