// emit_text: puts report text on the page, character by character, with
// line breaks at Pagewidth, page opening at Firstline and page closing after
// Lastline.
#include "output/emit_text.h"

#include <cstring>


namespace {

void run_block(Pager& p, BlockPos pos) {
  if (pos != kNoBlock) p.events->run_block(pos);
}

// The page footing and the bottom margin; the line counter already points
// at the line the footing starts on.
void finish_page(Pager& p, bool printing) {
  PageState& st = p.state;
  p.events->set_line(st.line);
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
  p.events->set_column(st.column);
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
  p.events->set_line(st.line);
  run_block(p, st.start_of_page);
}

}  // namespace

void emit_text(Pager& p, std::string_view text) {
  if (const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<const char*>(nul) - text.data());

  PageState& st = p.state;
  const PageSettings& set = p.settings;  // read live: blocks may SET them
  const bool printing = page_is_printed(p);
  if (st.nothing_printed) {
    st.nothing_printed = false;
    run_block(p, st.start_of_report);
  }

  int32_t col = st.column;
  // Page ends caused by breaking the line before the character at hand: a
  // heading that fills the line it leaves could otherwise end page after page.
  int breaks_ending_page = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (st.line < set.firstline) {
      open_page(p, printing);
      col = st.column;
    }
    if (c == '\n') {
      if (printing) report_sink_put(*p.sink, '\n');
      st.column = 1;
      end_line(p, printing);
      col = st.column;
      ++i;
      breaks_ending_page = 0;
      continue;
    }
    // A character that does not fit moves to the next line, except on a
    // fresh line (a width below 1 still gets one character per line) and
    // when breaking would end a page for this character a second time.
    const bool ends_page = st.line == set.lastline;
    if (col <= set.pagewidth || col == 1 || (ends_page && breaks_ending_page > 0)) {
      if (printing) report_sink_put(*p.sink, c);
      col = c == '\t' ? ((col + 7) & ~7) + 1 : col + 1;
      ++i;
      breaks_ending_page = 0;
      continue;
    }
    if (ends_page) ++breaks_ending_page;
    if (printing) report_sink_put(*p.sink, '\n');
    st.column = 1;
    end_line(p, printing);
    col = st.column;
  }
  st.column = col;
  p.events->set_column(col);
  p.events->set_line(st.line);
}

void end_page_here(Pager& p) {
  if (p.state.line <= 0) return;
  const bool printing = page_is_printed(p);
  p.events->set_column(p.state.column);
  finish_page(p, printing);
}

void close_page(Pager& p) {
  PageState& st = p.state;
  while (st.line > 0) {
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

