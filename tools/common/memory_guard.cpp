// memory_guard: runs a tool's main so that exhausted memory gives one line
// and status 1.
#include "memory_guard.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

std::atomic_flag g_ending = ATOMIC_FLAG_INIT;

[[noreturn]] void on_terminate() {
  // A failed allocation whose exception cannot be made either (no memory
  // left even for that) ends here with no exception, and with the failed
  // malloc's ENOMEM still in errno.
  const int error_number = errno;
  // One thread says why; another ending the same way meanwhile waits for
  // its exit.
  if (g_ending.test_and_set())
    for (;;) pause();
  if (std::current_exception()) describe_current();
  else say(error_number == ENOMEM ? "not enough memory" : "internal error");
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
