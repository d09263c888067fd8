// report_output: the run's one pager and output sink, and the page events
// that connect them to the interpreter and the special variables.
#include "output/report_output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "interpreter.h"
#include "messages.h"
#include "output/finish_report.h"
#include "output/page_variables.h"
#include "output/print_plain_item.h"
#include "runtime.h"

namespace {

class RuntimePageEvents : public PageEvents {
 public:
  Runtime* rt = nullptr;
  SpecialVars vars;

  void run_block(BlockPos pos) override { ::run_block(*rt, pos); }
  void next_page() override { add_to_special(vars.page, 1); }
};

ReportSink g_sink;
RuntimePageEvents g_events;
Pager* g_pager = nullptr;

void on_write_failure(int error_number) {
  fatal("can't write the report output: %s", std::strerror(error_number));
}

// At process exit (a fatal error elsewhere) what is buffered still goes out,
// as a buffered stream would; a failure then can only be told and ended.
void on_write_failure_at_exit(int error_number) {
  static const char prefix[] = "zar: can't write the report output: ";
  const char* reason = std::strerror(error_number);
  (void)!::write(2, prefix, sizeof prefix - 1);
  (void)!::write(2, reason, std::strlen(reason));
  (void)!::write(2, "\n", 1);
  _exit(1);
}

void flush_at_exit() {
  g_sink.on_failure = on_write_failure_at_exit;
  report_sink_flush(g_sink);
}

// A closed pipe must show as a write error (EPIPE), not end the process by
// the signal. A handler (unlike ignoring) is reset for child commands.
void on_broken_pipe(int) {}

PageSettings page_settings_of(const RunSettings& s) {
  PageSettings p;
  p.pagelength = s.page_length;
  p.pagewidth = s.page_width;
  p.firstline = s.first_line;
  p.lastline = s.last_line;
  p.maxpages = s.max_pages;
  p.skippages = s.skip_pages;
  p.no_output = s.no_output;
  return p;
}

}  // namespace

Pager& report_pager(Runtime& rt) {
  if (g_pager != nullptr) return *g_pager;
  static Pager pager{rt.page};
  pager.settings = page_settings_of(rt.settings);
  if (rt.out) std::fflush(rt.out);
  g_sink.fd = rt.out ? fileno(rt.out) : 1;
  g_sink.on_failure = on_write_failure;
  g_events.rt = &rt;
  g_events.vars = find_special_vars(rt);
  pager.sink = &g_sink;
  pager.events = &g_events;
  pager.line_var = g_events.vars.line;
  pager.column_var = g_events.vars.column;
  struct sigaction sa {};
  sa.sa_handler = on_broken_pipe;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
  static bool flush_registered = false;
  if (!flush_registered) std::atexit(flush_at_exit);
  flush_registered = true;
  g_pager = &pager;
  return pager;
}

void report_pager_forget() {
  g_sink.used = 0;  // what the previous run left unwritten is dropped
  g_sink.failed = false;
  g_sink.bytes_written = 0;
  g_pager = nullptr;
  print_plans_forget();
}

void finish_report_output(Runtime& rt) {
  Pager& p = report_pager(rt);
  finish_report(p);
  report_sink_flush(*p.sink);
}

bool store_setting(Runtime& rt, int code, int16_t value) {
  Pager& p = report_pager(rt);
  switch (code) {
    case 1: p.settings.pagelength = rt.settings.page_length = value; return true;
    case 2: p.settings.pagewidth = rt.settings.page_width = value; return true;
    case 4: p.settings.maxpages = rt.settings.max_pages = value; return true;
    case 5: p.settings.skippages = rt.settings.skip_pages = value; return true;
    case 6: p.settings.firstline = rt.settings.first_line = value; return true;
    case 7: p.settings.lastline = rt.settings.last_line = value; return true;
    case 8: rt.settings.trace = value; return true;
    case 9: p.settings.no_output = rt.settings.no_output = value; return true;
    default: return false;
  }
}
