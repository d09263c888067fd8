// finish_report: runs the End of Report block; a report that printed nothing
// gets the no-data notice (or, with No Output, nothing at all); then the
// last page is ended and filled, its footing included.
#include "output/finish_report.h"

#include "output/emit_text.h"


void finish_report(Pager& p) {
  if (p.state.end_of_report != kNoBlock) p.events->run_block(p.state.end_of_report);
  if (p.state.nothing_printed) {
    if (p.settings.no_output != 0) return;
    emit_text(p, kNoDataNotice);
  }
  close_page(p);
}

