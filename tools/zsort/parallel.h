// parallel: running numbered tasks on several threads.
#pragma once

#include <cstddef>
#include <functional>

namespace zsort {

// Runs task(0) ... task(count - 1), each once, on up to `threads` threads,
// the calling one among them, and returns when all are done. When no more
// threads can be started the started ones (or the caller alone) do the rest.
// The tasks must not throw.
void run_tasks(size_t count, unsigned threads, const std::function<void(size_t)>& task);

// The number of processors this process may run on (at least 1).
unsigned available_cores();

}  // namespace zsort
