// finish_report: runs the End of Report block. The page output (the message
// for a report that printed nothing and the filling of the last page) joins
// here with the page layout routines.
#include "finish_report.h"

#include "interpreter.h"

void finish_report(Runtime& rt) { run_block(rt, rt.page.end_of_report); }
