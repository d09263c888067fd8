// value_env: the value layer's door to the runtime's printers, guarded
// allocation and run settings.
#include "values/value_env.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "guarded_alloc.h"
#include "messages.h"
#include "run_settings.h"

namespace {
// Borrowed, not copied, so the settings object must stay alive as long as this layer can be
// called.
const RunSettings* g_settings = nullptr;
RunSettings g_test_settings{};

// Messages of this layer are short; longer ones are cut, never overrun.
constexpr std::size_t kMessageBytes = 512;
}  // namespace

void values_use_settings(const RunSettings* settings) { g_settings = settings; }

// Fills the static object and points g_settings at it, replacing the run's settings until
// values_use_settings is called again.
void values_set_settings_for_test(bool tracing, bool verbose) {
  g_test_settings.trace = tracing;
  g_test_settings.verbose = verbose;
  g_settings = &g_test_settings;
}

void values_warning(const char* format, ...) {
  char text[kMessageBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign brought in by an argument is not
  // read as a conversion again.
  warning("%s", text);
}

void values_fatal(const char* format, ...) {
  char text[kMessageBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  fatal("%s", text);
}

bool values_tracing() { return g_settings && g_settings->trace != 0; }

// Writes straight to stderr, so a trace line is not cut at kMessageBytes as warnings are.
void values_trace(const char* format, ...) {
  if (!values_tracing()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

bool values_verbose() { return g_settings && g_settings->verbose != 0; }

void* values_alloc(std::size_t size, const char* purpose) { return guarded_alloc(size, purpose); }

void values_free(void* block) { std::free(block); }
