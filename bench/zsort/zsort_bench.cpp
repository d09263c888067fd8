// zsort_bench: zsort against `LC_ALL=C sort -s` on a work file as zar writes
// it for a sort on a name ascending and a money amount descending: a
// 20-character name, "^", the amount, "^^" and the record number, 10^7 lines
// (about 400 MB; ZSORT_BENCH_LINES changes the count). The file comes from a
// seeded generator, so every run sorts the same bytes. Both programs run with
// their default threads, taken in turn; their outputs are compared byte for
// byte before anything is timed. ZSORT_BENCH_DIR names a directory to work
// in that is kept, with its work file, for the next run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string g_dir;
long g_lines = 10000000;
bool g_keep = false;

// splitmix64: the generator of the file's contents.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return next() % n; }
};

// Names as "SURNAME, FIRST" from syllables: about 25000 surnames and 600
// first names, so that many lines share a name and the amount decides, and
// many names share their first letters.
const char* const kSyllables[] = {"AN", "BER", "CAR", "DO", "EL", "FI", "GAR", "HAL", "IN", "JO",
                                  "KEL", "LI", "MAR", "NOR", "O", "PER", "QUIN", "ROS", "SAN", "TER",
                                  "U", "VAL", "WIL", "XAN", "YOR", "ZE", "MC", "SON", "TON", "LEY"};
constexpr int kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];

std::string word(Random& r, int syllables) {
  std::string w;
  for (int i = 0; i < syllables; ++i) w += kSyllables[r.below(kSyllableCount)];
  return w;
}

bool make_work_file(const std::string& path) {
  Random names{12345};
  std::vector<std::string> surnames, firsts;
  for (int i = 0; i < 25000; ++i) surnames.push_back(word(names, 2 + int(names.below(3))));
  for (int i = 0; i < 600; ++i) firsts.push_back(word(names, 1 + int(names.below(2))));
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  Random r{20261226};
  char line[128];
  for (long n = 1; n <= g_lines; ++n) {
    std::string name = surnames[r.below(surnames.size())] + ", " + firsts[r.below(firsts.size())];
    name.resize(20, ' ');
    // Amounts with two decimals, one in twenty negative, of varied size.
    uint64_t cents = r.below(uint64_t(1) << (8 + r.below(20)));
    bool negative = r.below(20) == 0;
    int len = std::snprintf(line, sizeof line, "%s^%s%llu.%02llu^^%ld\n", name.c_str(), negative ? "-" : "",
                            (unsigned long long)(cents / 100), (unsigned long long)(cents % 100), n);
    std::fwrite(line, 1, size_t(len), f);
  }
  return std::fclose(f) == 0;
}

int run(std::vector<std::string> args, const std::vector<std::string>& env_extra) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings(env_extra);
  for (char** e = environ; *e; ++e) env_strings.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> zsort_args() {
  return {ZSORT_PATH, "-0", "-1nr", "-o", g_dir + "/zsort.out", g_dir + "/work"};
}
std::vector<std::string> sort_args() {
  return {"sort", "-s", "-t^", "+0", "-1", "+1nr", "-2", "-o", g_dir + "/sort.out", g_dir + "/work"};
}
const std::vector<std::string> kSortEnv = {"LC_ALL=C"};

double run_ms(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  const auto start = std::chrono::steady_clock::now();
  if (run(args, env) != 0) return -1.0;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool same_files(const std::string& a, const std::string& b) {
  return run({"cmp", "-s", a, b}, {}) == 0;
}

bool prepare() {
  if (const char* n = std::getenv("ZSORT_BENCH_LINES")) g_lines = std::atol(n);
  if (const char* keep = std::getenv("ZSORT_BENCH_DIR")) {  // kept, and its work file reused
    g_dir = keep;
    g_keep = true;
    if (access((g_dir + "/work").c_str(), R_OK) != 0 && !make_work_file(g_dir + "/work")) return false;
  } else {
    const char* t = std::getenv("TMPDIR");
    std::string pattern = std::string(t && *t ? t : "/tmp") + "/zsort-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    g_dir = pattern;
    if (!make_work_file(g_dir + "/work")) return false;
  }
  if (run(zsort_args(), {}) != 0 || run(sort_args(), kSortEnv) != 0) return false;
  if (!same_files(g_dir + "/zsort.out", g_dir + "/sort.out")) {
    std::fprintf(stderr, "zsort and sort outputs differ\n");
    return false;
  }
  return true;
}

// zsort and sort in turn, so that a change of the machine's load falls on
// both alike: the medians, their ratio (0.5 is the goal) and the cores.
void BM_ZsortAgainstSortInTurn(benchmark::State& state) {
  const int runs = int(state.range(0));
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    for (int i = 0; i < runs; ++i) {
      ours.push_back(run_ms(zsort_args(), {}));
      theirs.push_back(run_ms(sort_args(), kSortEnv));
      if (ours.back() < 0 || theirs.back() < 0) state.SkipWithError("a run failed");
    }
  }
  const double z = median(ours), s = median(theirs);
  state.counters["zsort_median_ms"] = z;
  state.counters["sort_median_ms"] = s;
  state.counters["zsort_per_sort"] = z / s;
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
  if (!g_keep) std::system(("rm -rf '" + g_dir + "'").c_str());
  return 0;
}
