// page_break: the line ends of BP and SKIP.
#include "output/page_break.h"

#include "output/emit_text.h"


void page_break(Pager& p) {
  emit_text(p, "\n");
  close_page(p);
}

void skip_to_line(Pager& p, int32_t n) {
  // The bounds are checked again after every line end: a heading or footing
  // that moves Lastline below n would otherwise keep the loop going forever.
  while (n >= 1 && n < p.settings.pagelength && n <= p.settings.lastline && p.state.line < n)
    emit_text(p, "\n");
}

