// finish_report: the normal end of the report's output, run once after the
// report code has ended: the End of Report block, then the closing of the
// last page (or "No data printed for this report." when nothing was printed).
// A call made while the end of the report is already under way only closes
// the last page.
#pragma once

struct Runtime;

void finish_report(Runtime& rt);
