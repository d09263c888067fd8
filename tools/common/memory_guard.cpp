// memory_guard: runs a tool's main so that exhausted memory gives one line
// and status 1.
#include "memory_guard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "sys/syswrite.h"

namespace tools {
namespace {

const char* g_tool = "tool";

// "TOOL: TEXT[DETAIL]\n" on handle 2, built without allocating.
void say(const char* text, const char* detail = "") {
  char line[512];
  std::snprintf(line, sizeof line, "%s: %s%s\n", g_tool, text, detail);
  sys::write_bytes(2, line, std::strlen(line));
}

// Says what the exception in flight is.
void describe_current() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    say("not enough memory");
  } catch (const std::length_error&) {  // a size beyond what can be held
    say("not enough memory");
  } catch (const std::exception& e) {
    say("internal error: ", e.what());
  } catch (...) {
    say("internal error");
  }
}

// True when the heap cannot give even a few bytes: a terminate without an
// exception then comes from an exception that could not be allocated (the
// program ran out of memory at once, before the runtime's emergency reserve
// could be set up).
bool heap_exhausted() {
  void* p = std::malloc(64);
  if (p == nullptr) return true;
  std::free(p);
  return false;
}

[[noreturn]] void on_terminate() {
  if (std::current_exception()) describe_current();
  else if (heap_exhausted()) say("not enough memory");
  else say("internal error");
  std::fflush(stdout);
  _exit(1);
}

}  // namespace

int run_guarded(const char* tool, int (*body)(int argc, char** argv), int argc, char** argv) {
  g_tool = tool;
  std::set_terminate(on_terminate);
  try {
    return body(argc, argv);
  } catch (...) {
    describe_current();
    return 1;
  }
}

}  // namespace tools
