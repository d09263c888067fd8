// setup_report: prepares the FILE table before the first statement runs:
// data files, the special variables and parameters of _parmf and the report
// variables of _varf. On failure it cleans up and exits with status 1.
#pragma once

struct Runtime;

void setup_report(Runtime& rt);
