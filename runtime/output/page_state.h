// page_state: the page layout settings, the page state and the pager that
// ties them to the report output and to the interpreter. Every character of
// the report reaches the output through emit_text (emit_text.h), which keeps
// this state.
#pragma once

#include <cstdint>

#include "output/report_sink.h"


// The page fields of the run settings. They start from the run settings
// (built-in, configuration file, command line) and SET changes them while
// the report runs. None is range-checked; the pager copes with any value.
struct PageSettings {
  int16_t pagelength = 66;  // lines of a page; the bottom margin fills up to it
  int16_t pagewidth = 80;   // last column a character may be written in
  int16_t firstline = 4;    // line where the page heading and body start
  int16_t lastline = 63;    // line after whose end the page footing runs
  int16_t maxpages = -1;    // last page written; negative: no limit
  int16_t skippages = 0;    // leading pages laid out but not written
  int16_t no_output = 0;    // non-zero: a report that printed nothing writes nothing
};

// A code position of a block run as a subroutine, or kNoBlock.
using BlockPos = int32_t;
inline constexpr BlockPos kNoBlock = -1;

// Column and line are counted from 1; line 0 means no page is open. They
// are kept in 32 bits so that no setting can make them wrap.
struct PageState {
  int32_t column = 1;
  int32_t line = 0;
  int32_t pages_done = 0;        // pages finished; an open page is number pages_done + 1
  bool nothing_printed = true;   // cleared by the first emit_text
  BlockPos start_of_report = kNoBlock;
  BlockPos end_of_report = kNoBlock;
  BlockPos start_of_page = kNoBlock;
  BlockPos end_of_page = kNoBlock;
};

// What the pager asks of the interpreter: running heading and footing blocks
// and keeping the special variable $page in step.
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  virtual void run_block(BlockPos pos) = 0;    // never called with kNoBlock
  virtual void next_page() = 0;                // $page := $page + 1
};

struct Value;

// The page machinery of one run: the run's page state, the page settings,
// where the text goes and who runs the blocks. The variables $line and
// $column (null when the report has none) are written by the pager itself,
// as integers: before every block it runs and whenever emit_text returns
// they hold the page's line and column.
struct Pager {
  PageState& state;
  PageSettings settings{};
  ReportSink* sink = nullptr;
  PageEvents* events = nullptr;
  Value* line_var = nullptr;
  Value* column_var = nullptr;
};

// Whether the pages between Skippages and Maxpages include the current one.
inline bool page_is_printed(const Pager& p) {
  const int32_t done = p.state.pages_done;
  return done >= p.settings.skippages && (p.settings.maxpages < 0 || done < p.settings.maxpages);
}

