// emit_text: the single routine through which report text reaches the page.
// It breaks lines at the page width, expands the column count for tabs,
// opens pages (top margin, page heading) and closes them (page footing,
// bottom margin), and writes only the pages between Skippages and Maxpages.
#pragma once

#include <cstddef>
#include <string_view>

#include "output/page_state.h"
#include "output/plain_run.h"


// Puts text on the page; it ends at its first NUL byte, if any. The first
// call of a run (even with an empty text) first runs the report heading.
void emit_text(Pager& p, std::string_view text);

// The quick way of emit_text for a text of at most max bytes that the
// caller writes straight into the output buffer: where to write it, when the
// page is open and printed, so that emit_text would put a text of plain
// characters that fits on the line out at once; null when it would not (the
// caller then writes the text elsewhere and hands it to emit_text). max is
// at most kRoomMax.
inline constexpr std::size_t kRoomMax = 512;
inline char* emit_room(Pager& p, std::size_t max) {
  const PageState& st = p.state;
  if (st.nothing_printed || st.line < p.settings.firstline || st.column > p.settings.pagewidth ||
      !page_is_printed(p))
    return nullptr;
  ReportSink& sink = *p.sink;
  if (sizeof sink.buffer - sink.used < max) report_sink_flush(sink);
  return sink.buffer + sink.used;
}

// emit_text's way for a text written at the sink's room: from a copy,
// since that way writes where the text lies.
void emit_copied(Pager& p, const char* room, std::size_t n);

// Puts on the page the n bytes written at room (from emit_room, with no
// output in between), as emit_text(room, n) would. Returns whether they
// went out at once, moving the column alone; false when emit_text's way took
// them (which may have ended the line or the page).
inline bool emit_placed(Pager& p, const char* room, std::size_t n) {
  PageState& st = p.state;
  if (n <= static_cast<std::size_t>(p.settings.pagewidth - st.column) + 1 && plain_run::run_end(room, 0, n) == n) {
    p.sink->used += n;
    st.column += static_cast<int32_t>(n);
    plain_run::mirror(p.column_var, st.column);
    plain_run::mirror(p.line_var, st.line);
    return true;
  }
  emit_copied(p, room, n);
  return false;
}

// Ends the open page where the current line is: the page footing runs on
// the current line and the page is filled up to Pagelength. Used when the
// line counter is past Lastline, where counting lines would never end it.
void end_page_here(Pager& p);

// Ends the current line and fills the page until it is closed, running its
// footing; does nothing when no page is open. Stops once a page has ended.
void close_page(Pager& p);

