// zsort_bench: zsort against `LC_ALL=C sort -s` on a work file as zar writes
// it for a sort on a name ascending and a money amount descending: a
// 20-character name, "^", the amount, "^^" and the record number, 10^7 lines
// (about 400 MB; ZSORT_BENCH_LINES changes the count). The file comes from
// the suite's seeded generator, so every run sorts the same bytes. Both
// programs run with their default threads, taken in turn; their outputs are
// compared byte for byte before anything is timed. ZSORT_BENCH_DIR names a
// directory to work in that is kept, with its work file, for the next run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "in_turn.h"
#include "work_file.h"

namespace {

std::string g_dir;
long g_lines = 10000000;
bool g_keep = false;

std::vector<suite::Contender> contenders() {
  return {{"zsort", {}, {{ZSORT_PATH, "-0", "-1nr", "-o", g_dir + "/zsort.out", g_dir + "/work"}}},
          {"sort", {}, {{"env", "LC_ALL=C", "sort", "-s", "-t^", "+0", "-1", "+1nr", "-2", "-o", g_dir + "/sort.out", g_dir + "/work"}}}};
}

bool prepare() {
  if (const char* n = std::getenv("ZSORT_BENCH_LINES")) g_lines = std::atol(n);
  if (const char* keep = std::getenv("ZSORT_BENCH_DIR")) {  // kept, and its work file reused
    g_dir = keep;
    g_keep = true;
    if (access((g_dir + "/work").c_str(), R_OK) != 0 && !suite::make_work_file(g_dir + "/work", g_lines)) return false;
  } else {
    const char* t = std::getenv("TMPDIR");
    std::string pattern = std::string(t && *t ? t : "/tmp") + "/zsort-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    g_dir = pattern;
    if (!suite::make_work_file(g_dir + "/work", g_lines)) return false;
  }
  if (!suite::run_once(contenders())) return false;
  if (!suite::same_files(g_dir + "/zsort.out", g_dir + "/sort.out")) {
    std::fprintf(stderr, "zsort and sort outputs differ\n");
    return false;
  }
  return true;
}

// zsort and sort in turn: the medians, their ratio (0.5 is the goal) and the
// cores.
void BM_ZsortAgainstSortInTurn(benchmark::State& state) {
  std::vector<suite::Timing> t;
  for (auto _ : state)
    if (!suite::time_in_turn(contenders(), int(state.range(0)), &t)) state.SkipWithError("a run failed");
  if (t.size() != 2) return;
  state.counters["zsort_median_ms"] = t[0].median_ms;
  state.counters["sort_median_ms"] = t[1].median_ms;
  state.counters["zsort_per_sort"] = t[0].median_ms / t[1].median_ms;
  state.counters["nproc"] = double(std::thread::hardware_concurrency());
  state.counters["lines"] = double(g_lines);
}

BENCHMARK(BM_ZsortAgainstSortInTurn)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!prepare()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_keep) (void)suite::run({"rm", "-rf", g_dir});
  return 0;
}
