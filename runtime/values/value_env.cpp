// value_env: stand-alone printers and allocation for the value layer, used
// until it is wired to the runtime's message and settings modules.
#include "values/value_env.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
bool g_tracing = false;
bool g_verbose = false;
}  // namespace

void values_set_settings_for_test(bool tracing, bool verbose) {
  g_tracing = tracing;
  g_verbose = verbose;
}

void values_warning(const char* format, ...) {
  std::fputs("zar: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

void values_fatal(const char* format, ...) {
  std::fputs("zar: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputs("\n", stderr);
  std::exit(1);
}

bool values_tracing() { return g_tracing; }

void values_trace(const char* format, ...) {
  if (!g_tracing) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

bool values_verbose() { return g_verbose; }

void* values_alloc(std::size_t size, const char* purpose) {
  void* block = std::calloc(1, size ? size : 1);
  if (!block) values_fatal("not enough memory for %s", purpose);
  return block;
}

void values_free(void* block) { std::free(block); }

