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
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assemble_file.h"
#include "in_turn.h"
#include "report_programs.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kSmall = 10000;
constexpr int kRounds = 5;

using suite::Contender;
using suite::Step;
using suite::step;

std::string g_dir;

std::string in_dir(const std::string& name) { return g_dir + "/" + name; }

// zar without page layout: no page opened, no line limit, no margins, run
// in the directory of the data files, its listing to out.
Step zar(const std::string& dir, const std::string& report, const std::string& out) {
  return {{ZAR_PATH, "-l0", "-t0", "-b-1", "-w200", in_dir(report)}, out, "/dev/null", dir};
}
Step sqlite(const char* sql, const std::string& out) { return {{"sqlite3", in_dir("customers.sqlite"), sql}, out}; }

// A data file of n customers in the directory dir, loaded from make_sample's
// CSV in the given order; the CSV is kept.
bool make_file(const std::string& dir, int n, const char* order, const std::string& name) {
  return step({{"mkdir", "-p", dir}}) &&
         step({{MAKE_SAMPLE_PATH, "-n", std::to_string(n), "-o", order, "--no-invoices", dir}}) &&
         step({{ZDB_PATH, "create", "--replace", CUSTOMERS_SCHEMA, dir + "/" + name}}) &&
         step({{ZDB_PATH, "load", dir + "/" + name, dir + "/customers.csv"}});
}

std::vector<Contender> full_report() {
  return {{"zar", {}, zar(g_dir, "full.rpt", in_dir("full.zar"))},
          {"sqlite3", {}, sqlite(suite::kFullSql, in_dir("full.sqlite"))},
          {"mawk", {}, {{"mawk", "-F,", suite::kFullAwk, in_dir("customers.csv")}, in_dir("full.awk")}},
          {"cat", {}, {{"cat", in_dir("full.zar")}, in_dir("full.cat")}}};
}

std::vector<Contender> grouped_report() {
  return {{"zar", {}, zar(g_dir, "grouped.rpt", in_dir("grouped.zar"))},
          {"sqlite3", {}, sqlite(suite::kGroupedSql, in_dir("grouped.sqlite"))}};
}

bool prepare() {
  const char* t = std::getenv("TMPDIR");
  std::string pattern = std::string(t && *t ? t : "/tmp") + "/zar-report-files-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  g_dir = pattern;
  if (suite::run({"/bin/sh", "-c", "command -v sqlite3 && command -v mawk"}).status != 0) {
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
  if (!step({{"sqlite3", in_dir("customers.sqlite")}, "/dev/null", in_dir("import.sql")})) return false;
  if (!suite::assemble_to(suite::kFullReport, in_dir("full.rpt")) ||
      !suite::assemble_to(suite::kGroupedReport, in_dir("grouped.rpt")))
    return false;
  return suite::run_once(full_report()) && suite::run_once(grouped_report()) &&
         suite::same_files(in_dir("full.zar"), in_dir("full.sqlite")) &&
         suite::same_files(in_dir("full.zar"), in_dir("full.awk")) &&
         suite::same_files(in_dir("grouped.zar"), in_dir("grouped.sqlite"));
}

// The contenders in turn, kRounds times; the first is ours, the medians and
// each other's ratio to ours (ours / theirs: below 1, ours is faster).
void in_turn(benchmark::State& state, const std::vector<Contender>& all) {
  std::vector<suite::Timing> t;
  for (auto _ : state)
    if (!suite::time_in_turn(all, kRounds, &t)) state.SkipWithError("a run failed");
  if (t.size() != all.size()) return;
  state.counters[all[0].name + "_ms"] = t[0].median_ms;
  for (size_t i = 1; i < all.size(); ++i) {
    state.counters[all[i].name + "_ms"] = t[i].median_ms;
    state.counters[all[0].name + "_per_" + all[i].name] = t[0].median_ms / t[i].median_ms;
  }
}

void BM_FullReport(benchmark::State& state) { in_turn(state, full_report()); }

void BM_GroupedReport(benchmark::State& state) { in_turn(state, grouped_report()); }

// Peak resident memory of the full report for 10^4 and 10^6 records (the
// largest of three runs each, in kilobytes), measured by peak_rss.
long peak_rss_kb(const std::string& dir) {
  std::vector<std::string> args = zar(dir, "full.rpt", "").argv;
  args.insert(args.begin(), PEAK_RSS_PATH);
  const std::string said = in_dir("peak_rss.txt");
  if (suite::run(args, dir + "/full.zar", "/dev/null", dir, said).status != 0) return -1;
  std::ifstream in(said);
  long kb = -1;
  in >> kb;
  return kb;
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
  if (!g_dir.empty() && std::getenv("KEEP") == nullptr) (void)suite::run({"rm", "-rf", g_dir});
  return ready ? 0 : 1;
}
