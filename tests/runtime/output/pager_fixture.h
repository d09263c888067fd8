// pager_fixture: a Pager whose output lands in memory and whose blocks are
// test callbacks, so page layout can be checked byte for byte without the
// interpreter.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "output/emit_text.h"
#include "output/page_state.h"
#include "output/report_sink.h"
#include "values/value.h"

namespace output_test {

class FakePageEvents : public PageEvents {
 public:
  std::map<BlockPos, std::function<void()>> blocks;
  std::string block_log;  // one letter per block run, in order
  int32_t page = 1;

  // Blocks nest no deeper than the interpreter's call stack allows (25
  // entries); where zar stops with "call stack overflow", this throws.
  struct CallStackOverflow {};
  int depth = 0;

  void run_block(BlockPos pos) override {
    if (depth >= 24) throw CallStackOverflow{};
    block_log += static_cast<char>('A' + pos);
    auto it = blocks.find(pos);
    ++depth;
    if (it != blocks.end()) it->second();
    --depth;
  }
  void next_page() override { ++page; }
};

// Block positions the tests use for the four page blocks.
inline constexpr BlockPos kReportHeading = 0, kReportFooting = 1, kPageHeading = 2,
                          kPageFooting = 3;

struct PagerFixture {
  ReportSink sink;
  FakePageEvents events;
  PageState page;
  Pager pager{page};
  // $line and $column as the pager keeps them.
  Value line_var = number_value(ValueType::Integer, 0);
  Value column_var = number_value(ValueType::Integer, 1);

  PagerFixture() {
    sink.fd = memfd_create("report", 0);
    pager.sink = &sink;
    pager.events = &events;
    pager.line_var = &line_var;
    pager.column_var = &column_var;
  }
  int32_t line() const { return static_cast<int32_t>(value_number(line_var)); }
  int32_t column() const { return static_cast<int32_t>(value_number(column_var)); }
  ~PagerFixture() { ::close(sink.fd); }

  void heading(BlockPos which, std::function<void()> body) {
    events.blocks[which] = std::move(body);
    switch (which) {
      case kReportHeading: pager.state.start_of_report = which; break;
      case kReportFooting: pager.state.end_of_report = which; break;
      case kPageHeading: pager.state.start_of_page = which; break;
      default: pager.state.end_of_page = which; break;
    }
  }
  void emit(std::string_view text) { emit_text(pager, text); }

  // Everything written so far.
  std::string output() {
    report_sink_flush(sink);
    std::string out;
    char buf[4096];
    off_t at = 0;
    for (;;) {
      ssize_t n = pread(sink.fd, buf, sizeof buf, at);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      at += n;
    }
    return out;
  }
};

inline std::string lines(int n) { return std::string(static_cast<size_t>(n), '\n'); }

}  // namespace output_test
