// finish_report: the End of Report block, then the closing of the last page
// (or "No data printed for this report." when nothing was printed), and every
// byte of the report written out.
//
// The End of Report block runs once: a failure inside it that ends the
// report (a sort that fails in the End of Report block) only closes the
// last page.
#include "finish_report.h"

#include "output/emit_text.h"
#include "output/report_output.h"
#include "output/report_sink.h"

namespace {

bool finishing = false;

struct Finishing {
  Finishing() { finishing = true; }
  ~Finishing() { finishing = false; }
};

}  // namespace

void finish_report(Runtime& rt) {
  if (finishing) {
    Pager& p = report_pager(rt);
    close_page(p);
    report_sink_flush(*p.sink);
    return;
  }
  Finishing under_way;
  finish_report_output(rt);
}
