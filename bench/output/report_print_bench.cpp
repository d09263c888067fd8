// report_print_bench: zar printing 5 formatted fields per line for 1 million
// lines into a file, against awk's printf with the same widths writing the
// same bytes from the same numbers. Both run in this one process run; the
// outputs are compared byte for byte before anything is timed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zasm.h"

extern char** environ;

namespace {

constexpr int kLines = 1000000;

// I runs from 1 to 1000000; the fields are I rem 1000 in 10 columns, I rem
// 997 in 8, (I / 4) rem 250 in 10 with 2 decimals, I rem 7 in 4, and "abc"
// right-justified in 6 (a negative length reverses a text's justification).
const char kReport[] =
    "file _parmf\nfile _varf\nvar I type=real\n"
    "main:\n"
    "    assign I (const 0)\n"
    "loop:\n"
    "    test body done (var I const 1000000 lt)\n"
    "body:\n"
    "    assign I (var I const 1 add)\n"
    "    print len (var I const 1000 rem) (const 10)\n"
    "    print len (var I const 997 rem) (const 8)\n"
    "    print lenprec (var I const 4 div const 250 rem) (const 10) (const 2)\n"
    "    print len (var I const 7 rem) (const 4)\n"
    "    print len (str \"abc\") (const -6)\n"
    "    print nl\n"
    "    goto loop\n"
    "done:\n"
    "    end\n";

const char kAwkProgram[] =
    "BEGIN { for (i = 1; i <= 1000000; i++) "
    "printf \"%10d%8d%10.2f%4d%6s\\n\", i % 1000, i % 997, (i / 4) % 250, i % 7, \"abc\" }";

const char* awk_path() { return access("/usr/bin/mawk", X_OK) == 0 ? "/usr/bin/mawk" : "/usr/bin/awk"; }

std::string g_dir;

int run(std::vector<std::string> args, const std::string& out_path) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// zar without page layout: no page is opened (Firstline 0), the line counter
// never meets Lastline -1, and Pagelength 0 leaves no bottom margin.
std::vector<std::string> zar_args(const std::string& out) {
  return {ZAR_PATH, "-l0", "-t0", "-b-1", "-w200", g_dir + "/report.rpt", out};
}

bool prepare() {
  char pattern[] = "/tmp/zar-output-bench-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_dir = pattern;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!assemble_report(kReport, &bytes, &error)) {
    std::fprintf(stderr, "zasm: %s\n", error.c_str());
    return false;
  }
  std::ofstream(g_dir + "/report.rpt", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string zar_out = g_dir + "/zar.txt", awk_out = g_dir + "/awk.txt";
  if (run(zar_args(zar_out), "/dev/null") != 0 || run({awk_path(), kAwkProgram}, awk_out) != 0) return false;
  const std::string a = slurp(zar_out), b = slurp(awk_out);
  if (a != b || a.size() < static_cast<size_t>(kLines) * 39) {
    std::fprintf(stderr, "zar and awk outputs differ (%zu and %zu bytes)\n", a.size(), b.size());
    return false;
  }
  return true;
}

void BM_ZarReport(benchmark::State& state) {
  for (auto _ : state) {
    if (run(zar_args(g_dir + "/zar.txt"), "/dev/null") != 0) state.SkipWithError("zar failed");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_AwkPrintf(benchmark::State& state) {
  for (auto _ : state) {
    if (run({awk_path(), kAwkProgram}, g_dir + "/awk.txt") != 0) state.SkipWithError("awk failed");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

// zar and awk taken in turn, 11 runs each, so that a change of the machine's
// load falls on both alike: the medians and their ratio (below 1: zar is
// faster) as counters.
double run_ms(const std::vector<std::string>& args, const std::string& out) {
  const auto start = std::chrono::steady_clock::now();
  if (run(args, out) != 0) return -1.0;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_ZarAgainstAwkInTurn(benchmark::State& state) {
  constexpr int kRuns = 11;
  std::vector<double> zar, awk;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      zar.push_back(run_ms(zar_args(g_dir + "/zar.txt"), "/dev/null"));
      awk.push_back(run_ms({awk_path(), kAwkProgram}, g_dir + "/awk.txt"));
      if (zar.back() < 0 || awk.back() < 0) state.SkipWithError("a run failed");
    }
  }
  const double z = median(zar), a = median(awk);
  state.counters["zar_median_ms"] = z;
  state.counters["awk_median_ms"] = a;
  state.counters["zar_per_awk"] = z / a;
}

BENCHMARK(BM_ZarReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AwkPrintf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ZarAgainstAwkInTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!prepare()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + g_dir + "'").c_str());
  return 0;
}
