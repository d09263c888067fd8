// guarded_alloc: the one allocation of the runtime. Blocks are zero-filled;
// exhaustion is the fatal error "not enough memory for PURPOSE". Release a
// block with free() (or hold it in Owned<>).
#pragma once

#include <cstddef>

#include "report_image.h"

void* guarded_alloc(size_t bytes, const char* purpose);

// A zero-filled array of n elements of a plain type.
template <class T>
T* guarded_array(size_t n, const char* purpose) {
  return static_cast<T*>(guarded_alloc(n * sizeof(T), purpose));
}

// A new block of the text's length plus one ("string space") holding a copy.
char* guarded_text_copy(const char* text);

// Test seam: the nth guarded allocation from now on (counted from 1) fails;
// 0 switches the fault off.
void guarded_alloc_fail_at(long nth);

// Allocations outside the guarded allocation (the standard library's
// containers, the library's buffers) that find memory exhausted end the run
// the same way: "not enough memory for PURPOSE", with the purpose of the
// innermost AllocationPurpose in force, else "working storage". Installed
// once at start-up.
void install_allocation_failure_handler();

class AllocationPurpose {
 public:
  explicit AllocationPurpose(const char* purpose);
  ~AllocationPurpose();
  AllocationPurpose(const AllocationPurpose&) = delete;
  AllocationPurpose& operator=(const AllocationPurpose&) = delete;

 private:
  const char* saved_;
};
