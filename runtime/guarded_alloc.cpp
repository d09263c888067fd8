// guarded_alloc: zero-filled allocation that stops the run with a fatal
// message naming the block's purpose when memory is exhausted.
#include "guarded_alloc.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "messages.h"

namespace {
long fail_countdown = 0;
const char* g_purpose = "working storage";

[[noreturn]] void out_of_memory() {
  std::set_new_handler(nullptr);  // the clean-up's own allocations must not come back here
  fatal("not enough memory for %s", g_purpose);
}
}  // namespace

void install_allocation_failure_handler() { std::set_new_handler(out_of_memory); }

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
