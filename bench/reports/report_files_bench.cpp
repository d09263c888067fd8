// report_files_bench: zar reports over a data file of 10^6 customers of 64
// bytes (the sample database's customers: number, 20-character name,
// 12-character city, phone, money balance, date), against the same work
// done by the sqlite3 shell over the same rows, by mawk over the same rows
// as CSV, and by cat of the output:
//   - full report: five formatted fields a line, every record, to a file;
//   - grouped report: the records in city order through the index on city,
//     a subtotal line per city (customers, sum of balances) and a grand
//     total; sqlite3 with GROUP BY (and the same index);
//   - peak resident memory of zar's full report for 10^4 and 10^6 records.
// All outputs are compared byte for byte before anything is timed. The
// contenders run in turn, several rounds, and the medians and ratios are
// the counters.
//
// Run: build/bench/reports/report_files_bench   (files go to $TMPDIR or /tmp;
// KEEP=1 keeps them)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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

#include "../suite/report_programs.h"
#include "zasm.h"

extern char** environ;

namespace {

constexpr int kRecords = 1000000;
constexpr int kSmall = 10000;
constexpr int kRounds = 5;

// The reports and their sqlite3 and mawk twins are the suite's own.
using suite::kFullAwk;
using suite::kFullReport;
using suite::kFullSql;
using suite::kGroupedReport;
using suite::kGroupedSql;

std::string g_dir;

struct Run {
  int status = -1;
  double ms = 0;
  long max_rss_kb = 0;
};

// Runs argv in the directory dir with standard input from in_path and
// standard output to out_path; its time and peak resident memory.
Run run_in(const std::string& dir, std::vector<std::string> args, const std::string& out_path,
           const std::string& in_path = "/dev/null") {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  Run r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return r;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.max_rss_kb = usage.ru_maxrss;
  return r;
}

Run run(std::vector<std::string> args, const std::string& out_path, const std::string& in_path = "/dev/null") {
  return run_in("", std::move(args), out_path, in_path);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string in_dir(const std::string& name) { return g_dir + "/" + name; }

bool assemble_to(const char* text, const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!assemble_report(text, &bytes, &error)) {
    std::fprintf(stderr, "zasm: %s\n", error.c_str());
    return false;
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return true;
}

// zar without page layout: no page opened, no line limit, no margins. It
// runs in the directory of the data files (see run_zar).
std::vector<std::string> zar(const std::string& report) {
  return {ZAR_PATH, "-l0", "-t0", "-b-1", "-w200", in_dir(report)};
}
std::vector<std::string> sqlite(const char* sql) { return {"sqlite3", in_dir("customers.sqlite"), sql}; }
std::vector<std::string> awk() { return {"mawk", "-F,", kFullAwk, in_dir("customers.csv")}; }
std::vector<std::string> cat() { return {"cat", in_dir("full.zar")}; }

bool ok(const Run& r, const char* what) {
  if (r.status == 0) return true;
  std::fprintf(stderr, "%s failed (status %d)\n", what, r.status);
  return false;
}

// A data file of n customers in the directory dir, loaded from make_sample's
// CSV in the given order; the CSV is kept.
bool make_file(const std::string& dir, int n, const char* order, const std::string& name) {
  if (!ok(run({"mkdir", "-p", dir}, "/dev/null"), "mkdir")) return false;
  if (!ok(run({MAKE_SAMPLE_PATH, "-n", std::to_string(n), "-o", order, "--no-invoices", dir}, "/dev/null"),
          "make_sample"))
    return false;
  if (!ok(run({ZDB_PATH, "create", "--replace", CUSTOMERS_SCHEMA, dir + "/" + name}, "/dev/null"), "zdb create"))
    return false;
  return ok(run({ZDB_PATH, "load", dir + "/" + name, dir + "/customers.csv"}, "/dev/null"), "zdb load");
}

bool same_output(const std::string& a, const std::string& b) {
  std::string x = slurp(a), y = slurp(b);
  if (x == y && !x.empty()) return true;
  std::fprintf(stderr, "%s and %s differ (%zu and %zu bytes)\n", a.c_str(), b.c_str(), x.size(), y.size());
  return false;
}

bool prepare() {
  const char* t = std::getenv("TMPDIR");
  std::string pattern = std::string(t && *t ? t : "/tmp") + "/zar-report-files-bench-XXXXXX";
  std::vector<char> b(pattern.begin(), pattern.end());
  b.push_back('\0');
  if (!mkdtemp(b.data())) return false;
  g_dir = b.data();
  if (run({"/bin/sh", "-c", "command -v sqlite3 && command -v mawk"}, "/dev/null").status != 0) {
    std::fprintf(stderr, "report_files_bench needs the sqlite3 and mawk programs\n");
    return false;
  }
  if (!make_file(g_dir, kRecords, "random", "customers") ||
      !make_file(in_dir("small"), kSmall, "random", "customers"))
    return false;
  std::ofstream(in_dir("import.sql"))
      << "CREATE TABLE customers(custno INTEGER PRIMARY KEY, name TEXT, city TEXT, phone TEXT, balance REAL,"
         " since TEXT);\n.mode csv\n.import --skip 1 "
      << in_dir("customers.csv") << " customers\nCREATE INDEX customers_city ON customers(city, custno);\n";
  if (!ok(run({"sqlite3", in_dir("customers.sqlite")}, "/dev/null", in_dir("import.sql")), "sqlite3 import"))
    return false;
  if (!assemble_to(kFullReport, in_dir("full.rpt")) || !assemble_to(kGroupedReport, in_dir("grouped.rpt")))
    return false;
  return ok(run_in(g_dir, zar("full.rpt"), in_dir("full.zar")), "zar full") &&
         ok(run(sqlite(kFullSql), in_dir("full.sqlite")), "sqlite3 full") &&
         ok(run(awk(), in_dir("full.awk")), "mawk full") &&
         ok(run_in(g_dir, zar("grouped.rpt"), in_dir("grouped.zar")), "zar grouped") &&
         ok(run(sqlite(kGroupedSql), in_dir("grouped.sqlite")), "sqlite3 grouped") &&
         same_output(in_dir("full.zar"), in_dir("full.sqlite")) && same_output(in_dir("full.zar"), in_dir("full.awk")) &&
         same_output(in_dir("grouped.zar"), in_dir("grouped.sqlite"));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Contender {
  const char* name;
  std::string dir;  // where it runs; "" for here
  std::vector<std::string> argv;
  std::string out;
};

// The contenders in turn, kRounds times; the first is ours, the medians and
// each other's ratio to ours (ours / theirs: below 1, ours is faster).
void in_turn(benchmark::State& state, const std::vector<Contender>& all) {
  std::vector<std::vector<double>> ms(all.size());
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round)
      for (size_t i = 0; i < all.size(); ++i) {
        Run r = run_in(all[i].dir, all[i].argv, all[i].out);
        if (r.status != 0) state.SkipWithError(all[i].name);
        ms[i].push_back(r.ms);
      }
  }
  const double ours = median(ms[0]);
  state.counters[std::string(all[0].name) + "_ms"] = ours;
  for (size_t i = 1; i < all.size(); ++i) {
    const double theirs = median(ms[i]);
    state.counters[std::string(all[i].name) + "_ms"] = theirs;
    state.counters[std::string(all[0].name) + "_per_" + all[i].name] = ours / theirs;
  }
}

void BM_FullReport(benchmark::State& state) {
  in_turn(state, {{"zar", g_dir, zar("full.rpt"), in_dir("full.zar")},
                  {"sqlite3", "", sqlite(kFullSql), in_dir("full.sqlite")},
                  {"mawk", "", awk(), in_dir("full.awk")},
                  {"cat", "", cat(), in_dir("full.cat")}});
}

void BM_GroupedReport(benchmark::State& state) {
  in_turn(state, {{"zar", g_dir, zar("grouped.rpt"), in_dir("grouped.zar")},
                  {"sqlite3", "", sqlite(kGroupedSql), in_dir("grouped.sqlite")}});
}

// Peak resident memory of the full report for 10^4 and 10^6 records (the
// largest of three runs each, in kilobytes), measured by peak_rss.
long peak_rss_kb(const std::string& dir) {
  std::vector<std::string> args = zar("full.rpt");
  args.insert(args.begin(), PEAK_RSS_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string said = in_dir("peak_rss.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (dir + "/full.zar").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid;
  int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atol(slurp(said).c_str());
}

void BM_PeakMemory(benchmark::State& state) {
  long small = 0, large = 0;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      long s = peak_rss_kb(in_dir("small")), l = peak_rss_kb(g_dir);
      if (s < 0 || l < 0) state.SkipWithError("zar failed");
      small = std::max(small, s);
      large = std::max(large, l);
    }
  }
  state.counters["rss_10e4_kb"] = static_cast<double>(small);
  state.counters["rss_10e6_kb"] = static_cast<double>(large);
  state.counters["rss_ratio"] = static_cast<double>(large) / static_cast<double>(small);
}

BENCHMARK(BM_FullReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GroupedReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bool ready = prepare();
  if (ready) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // KEEP=1 keeps the files and outputs for a look afterwards.
  if (!g_dir.empty() && std::getenv("KEEP") == nullptr) std::system(("rm -rf '" + g_dir + "'").c_str());
  return ready ? 0 : 1;
}
