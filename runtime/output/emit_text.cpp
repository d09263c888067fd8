// emit_text: puts report text on the page with line breaks after Pagewidth,
// page opening at Firstline and page closing after Lastline. Runs of plain
// characters that fit on the line are copied at once.
#include "output/emit_text.h"

#include <cstdint>
#include <cstring>

#include "output/plain_run.h"

using plain_run::mirror;
using plain_run::run_end;

namespace {

void run_block(Pager& p, BlockPos pos) {
  if (pos != kNoBlock) p.events->run_block(pos);
}

// The page footing and the bottom margin; the line counter already points
// at the line the footing starts on.
void finish_page(Pager& p, bool printing) {
  PageState& st = p.state;
  mirror(p.line_var, st.line);
  run_block(p, st.end_of_page);
  while (st.line <= p.settings.pagelength) {  // read again: the footing may SET it
    ++st.line;
    if (printing) report_sink_put(*p.sink, '\n');
    st.column = 1;
  }
  p.events->next_page();
  ++st.pages_done;
  st.line = 0;
}

// Line bookkeeping after a line end has been written.
void end_line(Pager& p, bool printing) {
  PageState& st = p.state;
  if (st.line != p.settings.lastline) {
    ++st.line;
    return;
  }
  mirror(p.column_var, st.column);
  ++st.line;
  finish_page(p, printing);
}

// Blank lines up to Firstline, then the page heading.
void open_page(Pager& p, bool printing) {
  PageState& st = p.state;
  ++st.line;
  while (st.line < p.settings.firstline) {
    if (printing) report_sink_put(*p.sink, '\n');
    ++st.line;
  }
  mirror(p.line_var, st.line);
  run_block(p, st.start_of_page);
}

}  // namespace

// A text written at the sink's room that breaks the line or holds a
// character of its own: emit_text's way, from a copy, since that way writes
// where the text lies.
void emit_copied(Pager& p, const char* room, std::size_t n) {
  char copy[kRoomMax];
  const std::size_t size = n < sizeof copy ? n : sizeof copy;
  std::memcpy(copy, room, size);
  emit_text(p, std::string_view(copy, size));
}

void emit_text(Pager& p, std::string_view text) {
  PageState& st = p.state;
  const PageSettings& set = p.settings;  // read live: blocks may SET them
  const bool printing = page_is_printed(p);
  // Most texts are one run of plain characters that fits on the line of an
  // open page: they go out at once, as the loop below would place them.
  if (!st.nothing_printed && st.line >= set.firstline && st.column <= set.pagewidth &&
      text.size() <= static_cast<std::size_t>(set.pagewidth - st.column) + 1 &&
      run_end(text.data(), 0, text.size()) == text.size()) {
    if (printing && !text.empty()) report_sink_write(*p.sink, text);
    st.column += static_cast<int32_t>(text.size());
    mirror(p.column_var, st.column);
    mirror(p.line_var, st.line);
    return;
  }
  // A line end on an open page, before Lastline: the next line.
  if (text.size() == 1 && text[0] == '\n' && !st.nothing_printed && st.line >= set.firstline &&
      st.line != set.lastline) {
    if (printing) report_sink_put(*p.sink, '\n');
    st.column = 1;
    ++st.line;
    mirror(p.column_var, st.column);
    mirror(p.line_var, st.line);
    return;
  }
  if (st.nothing_printed) {
    st.nothing_printed = false;
    run_block(p, st.start_of_report);
  }

  int32_t col = st.column;
  // Page ends while the character at hand is being placed: a page heading
  // that fills the line it leaves, or that ends its page itself, could
  // otherwise end page after page without ever placing it.
  int breaks_ending_page = 0;
  int32_t pages_at_char = st.pages_done;
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size && data[i] != '\0') {
    if (st.line < set.firstline) {
      open_page(p, printing);
      col = st.column;
    }
    const char c = data[i];
    if (c == '\n') {
      if (printing) report_sink_put(*p.sink, '\n');
      st.column = 1;
      end_line(p, printing);
      col = st.column;
      ++i;
      breaks_ending_page = 0;
      pages_at_char = st.pages_done;
      continue;
    }
    if (c != '\t' && col <= set.pagewidth) {
      // A run of plain characters that fits on the line goes out at once.
      const std::size_t room = static_cast<std::size_t>(set.pagewidth - col) + 1;
      const std::size_t limit = size - i < room ? size : i + room;
      const std::size_t end = run_end(data, i + 1, limit);
      if (printing) report_sink_write(*p.sink, std::string_view(data + i, end - i));
      col += static_cast<int32_t>(end - i);
      i = end;
      breaks_ending_page = 0;
      pages_at_char = st.pages_done;
      continue;
    }
    // A character that does not fit moves to the next line, except on a
    // fresh line (a width below 1 still gets one character per line), when
    // breaking would end a page for this character a second time, and once
    // two pages have ended while it was being placed.
    const bool ends_page = st.line == set.lastline;
    if (col <= set.pagewidth || col == 1 || (ends_page && breaks_ending_page > 0) ||
        st.pages_done - pages_at_char >= 2) {
      if (printing) report_sink_put(*p.sink, c);
      col = c == '\t' ? ((col + 7) & ~7) + 1 : col + 1;
      ++i;
      breaks_ending_page = 0;
      pages_at_char = st.pages_done;
      continue;
    }
    if (ends_page) ++breaks_ending_page;
    if (printing) report_sink_put(*p.sink, '\n');
    st.column = 1;
    end_line(p, printing);
    col = st.column;
  }
  st.column = col;
  mirror(p.column_var, col);
  mirror(p.line_var, st.line);
}

void end_page_here(Pager& p) {
  if (p.state.line <= 0) return;
  const bool printing = page_is_printed(p);
  mirror(p.column_var, p.state.column);
  finish_page(p, printing);
}

void close_page(Pager& p) {
  PageState& st = p.state;
  // Done once a page has ended: a page heading that takes the whole body
  // ends its page itself, and the line end after it would open the next.
  const int32_t pages = st.pages_done;
  while (st.line > 0 && st.pages_done == pages) {
    if (st.line > p.settings.lastline && st.line >= p.settings.firstline) {
      // Past Lastline the line counter never meets it again: end the line
      // if it holds text, then end the page on the next one.
      if (st.column > 1) emit_text(p, "\n");
      if (st.line > p.settings.lastline) end_page_here(p);
      continue;
    }
    emit_text(p, "\n");
  }
}
