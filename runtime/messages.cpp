// messages: warning, fatal and trace printers over the error output. Write
// failures on the error output are ignored: there is nowhere else to report.
#include "messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cleanup.h"
#include "runtime.h"

void vwarning(const char* format, va_list args) {
  std::fputs("zar: ", stderr);
  std::vfprintf(stderr, format, args);
}

namespace {
// Set from a fatal error's message to the end of its clean-up.
bool g_fatal_under_way = false;
}  // namespace

void vfatal(const char* format, va_list args) {
  // A second fatal error, met by the clean-up of the first (memory running
  // out while the files close), adds nothing to the first one's message.
  if (!g_fatal_under_way) {
    vwarning(format, args);
    std::fputc('\n', stderr);
  }
  g_fatal_under_way = true;
  clean_up_and_exit(1);
}

void fatal_ended() { g_fatal_under_way = false; }

void vtrace_text(const char* format, va_list args) { std::vfprintf(stderr, format, args); }

void warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vwarning(format, args);
  va_end(args);
}

void fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfatal(format, args);
}

void trace(const Runtime& rt, const char* format, ...) {
  if (rt.settings.trace == 0) return;
  va_list args;
  va_start(args, format);
  vtrace_text(format, args);
  va_end(args);
}

void command_line_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
