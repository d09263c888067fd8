// finish_report: the end of the report: the End of Report block, the notice
// for a report that printed nothing, and the closing of the last page.
#pragma once

#include "output/page_state.h"


inline constexpr char kNoDataNotice[] = "No data printed for this report.";

void finish_report(Pager& p);

