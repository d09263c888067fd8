// parallel: numbered tasks taken in turn by a few threads.
#include "parallel.h"

#include <sched.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace zsort {

void run_tasks(size_t count, unsigned threads, const std::function<void(size_t)>& task) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) task(i);
  };
  std::vector<std::thread> helpers;
  size_t wanted = threads > 1 ? (count < threads ? count : threads) - 1 : 0;
  try {
    helpers.reserve(wanted);
    for (size_t t = 0; t < wanted; ++t) helpers.emplace_back(work);
  } catch (const std::exception&) {
    // Fewer threads than asked for: the tasks still all run.
  }
  work();
  for (std::thread& t : helpers) t.join();
}

unsigned available_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return unsigned(n);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace zsort
