// page_break: the line ends of BP and SKIP.
#include "output/page_break.h"

#include "output/emit_text.h"


void page_break(Pager& p) {
  const int32_t pages = p.state.pages_done;
  emit_text(p, "\n");
  if (p.state.pages_done == pages) close_page(p);  // the line end may have closed it
}

void skip_to_line(Pager& p, int32_t n) {
  // The bounds are those of the moment of the SKIP. A skip ends with the
  // page it closes: when Firstline is Lastline, or a heading moves Lastline
  // below n, every line end from a closed page opens and closes one, and
  // the line counter would never be seen at n.
  if (n < 1 || n >= p.settings.pagelength || n > p.settings.lastline) return;
  const int32_t pages = p.state.pages_done;
  while (p.state.line < n && p.state.pages_done == pages) emit_text(p, "\n");
}
