// finish_report: the End of Report block, then the closing of the last page
// (or "No data printed for this report." when nothing was printed), and every
// byte of the report written out.
#include "finish_report.h"

#include "output/report_output.h"

void finish_report(Runtime& rt) { finish_report_output(rt); }
