// guarded_alloc: zero-filled allocation that stops the run with a fatal
// message naming the block's purpose when memory is exhausted.
#include "guarded_alloc.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "messages.h"

namespace {
long fail_countdown = 0;
const char* g_purpose = "working storage";

[[noreturn]] void out_of_memory() {
  std::set_new_handler(nullptr);  // the clean-up's own allocations must not come back here
  fatal("not enough memory for %s", g_purpose);
}
// An exception that nothing catches: a size beyond what can be held ends
// like exhausted memory; anything else still ends with the clean-up and
// status 1, never an abort.
[[noreturn]] void on_terminate() {
  std::set_terminate(std::abort);
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    } catch (const std::length_error&) {
      out_of_memory();
    } catch (...) {
    }
  }
  fatal("internal error");
}

}  // namespace

void install_allocation_failure_handler() {
  std::set_new_handler(out_of_memory);
  std::set_terminate(on_terminate);
}

AllocationPurpose::AllocationPurpose(const char* purpose) : saved_(g_purpose) { g_purpose = purpose; }
AllocationPurpose::~AllocationPurpose() { g_purpose = saved_; }

void guarded_alloc_fail_at(long nth) { fail_countdown = nth; }

void* guarded_alloc(size_t bytes, const char* purpose) {
  bool injected = false;
  if (fail_countdown > 0 && --fail_countdown == 0) injected = true;
  void* p = injected ? nullptr : std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (p == nullptr) fatal("not enough memory for %s", purpose);
  return p;
}

char* guarded_text_copy(const char* text) {
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(guarded_alloc(n + 1, "string space"));
  std::memcpy(copy, text, n);
  return copy;
}
