// bench_suite: every task of ours against its reference at 10^4, 10^5 and
// 10^6 records (10^7 with --huge; --quick: the two smaller sizes only):
//   load      zdb load (key and index on city)   sqlite3 .import into a table with the same indexes, one transaction
//   reindex   zdb reindex                        sqlite3 REINDEX
//   check     zdb check                          sqlite3 PRAGMA integrity_check
//   full      zar full listing                   sqlite3, mawk over the CSV, cat of the listing
//   grouped   zar subtotals per city             sqlite3 GROUP BY through the same index
//   sorted    zar by balance, name (no index)    sqlite3 ORDER BY without an index
//   join      zar invoices with customer names   sqlite3 JOIN on the customers' key
//   lookup    n random finds by key (libz)       the SQLite C API, prepared statements
//   ixlookup  n random finds by the index on city, custno: the same
//   zsort     zsort of a work file               LC_ALL=C sort -s
// A size is a number of customers; the join reads their invoices, about
// 2.5 a customer, and the lookups find that many customers at random.
// The data come from seeded generators (make_sample, work_file), so every
// run times the same bytes. Each contender runs once first and the outputs
// are compared (the same lines, or the same records reported back) before
// anything is timed; then the contenders run in turn, round after round.
// Prints one table (medians, ratio ours/reference, growth = time per record
// at this size over that at 10^4, peak memory) and writes it as CSV and as
// an SVG plot of time per record against size.
//
//   bench_suite [--quick] [--huge] [--sizes N,N...] [--task NAME]... [--rounds N] [--data DIR] [--out DIR]
// --sizes replaces the list of sizes; --task (repeatable) times only the
// tasks named (the files every task reads are made all the same). --data
// keeps the data sets in DIR/<size> and uses them again in later runs
// (the 10^7 set takes minutes to make); without it they go in a temporary
// folder, removed at the end unless KEEP is set. Rounds: 5 below 10^6
// records, else 3; from 10^7 on, unless --rounds is given, only as many as
// fit three minutes a task (one at least), judged by the first runs. The
// lookups need the SQLite 3 library when the suite is built; without it
// they are skipped, with a word on standard error.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "assemble_file.h"
#include "in_turn.h"
#include "report_programs.h"
#include "svg_plot.h"
#include "work_file.h"

namespace suite {
namespace {

struct Task {
  std::string name;
  std::vector<Contender> contenders;  // ours first
  std::function<bool()> same;         // after the first runs: did they agree?
};

struct Row {
  std::string task, reference;
  long records = 0;
  double ours_ms = 0, ref_ms = 0, growth = 0;
  long ours_kb = 0, ref_kb = 0;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The data of one size in dir: the CSV, the work file, the reports, the
// sqlite3 import script.
bool make_data(const std::string& dir, long n) {
  mkdir(dir.c_str(), 0700);
  if (!step({{MAKE_SAMPLE_PATH, "-n", std::to_string(n), "-s", "17", "-o", "random", dir}})) return false;
  if (!make_work_file(dir + "/work", n)) return false;
  std::ofstream(dir + "/import.sql")
      << "BEGIN;\nCREATE TABLE customers(custno INTEGER PRIMARY KEY, name TEXT, city TEXT, phone TEXT,"
         " balance REAL, since TEXT);\nCREATE INDEX customers_city ON customers(city, custno);\n"
         ".mode csv\n.import --skip 1 "
      << dir << "/customers.csv customers\nCOMMIT;\n";
  // The invoices, for the join: our file and SQLite's table, made once.
  std::ofstream(dir + "/invoices.sql")
      << "BEGIN;\nCREATE TABLE invoices(invoice INTEGER PRIMARY KEY, customer INTEGER, issued TEXT, amount REAL);\n"
         ".mode csv\n.import --skip 1 "
      << dir << "/invoices.csv invoices\nCOMMIT;\n";
  if (!step({{ZDB_PATH, "create", "--replace", INVOICES_SCHEMA, dir + "/invoices"}}) ||
      !step({{ZDB_PATH, "load", dir + "/invoices", dir + "/invoices.csv"}}) ||
      !step({{"sqlite3", dir + "/invoices.sqlite"}, "/dev/null", dir + "/invoices.sql"}))
    return false;
#ifdef LOOKUP_PATH
  if (!step({{LOOKUP_PATH, "keys", dir + "/customers.csv", std::to_string(n), dir + "/keys"}})) return false;
#endif
  return assemble_to(kFullReport, dir + "/full.rpt") && assemble_to(kGroupedReport, dir + "/grouped.rpt") &&
         assemble_to(kSortedReport, dir + "/sorted.rpt") && assemble_to(kJoinReport, dir + "/join.rpt");
}

std::vector<Task> tasks_for(const std::string& d) {
  const std::string db = d + "/customers", lite = d + "/customers.sqlite";
  auto zar = [=](const std::string& report, const std::string& out) {
    return Step{{ZAR_PATH, "-l0", "-t0", "-b-1", "-w200", d + "/" + report}, out, "/dev/null", d};
  };
  auto sqlite = [=](const std::string& sql, const std::string& out) { return Step{{"sqlite3", lite, sql}, out}; };
  std::vector<Task> t;
  t.push_back({"load",
               {{"zdb", {{ZDB_PATH, "create", "--replace", CUSTOMERS_SCHEMA, db}}, {{ZDB_PATH, "load", db, d + "/customers.csv"}}},
                {"sqlite3", {{"rm", "-f", lite}}, {{"sqlite3", lite}, "/dev/null", d + "/import.sql"}}},
               [=] {
                 // The same records: the full listing of each file agrees.
                 return step(zar("full.rpt", d + "/load.zar")) && step(sqlite(kFullSql, d + "/load.sqlite")) &&
                        same_files(d + "/load.zar", d + "/load.sqlite");
               }});
  t.push_back({"reindex",
               {{"zdb", {}, {{ZDB_PATH, "reindex", db}}}, {"sqlite3", {}, sqlite("REINDEX", "/dev/null")}},
               [=] { return step(zar("full.rpt", d + "/reindex.zar")) && same_files(d + "/reindex.zar", d + "/load.zar"); }});
  t.push_back({"check",
               {{"zdb", {}, {{ZDB_PATH, "check", db}, d + "/check.zdb"}},
                {"sqlite3", {}, sqlite("PRAGMA integrity_check", d + "/check.sqlite")}},
               [=] { return slurp(d + "/check.sqlite") == "ok\n"; }});
  t.push_back({"full",
               {{"zar", {}, zar("full.rpt", d + "/full.zar")},
                {"sqlite3", {}, sqlite(kFullSql, d + "/full.sqlite")},
                {"mawk", {}, {{"mawk", "-F,", kFullAwk, d + "/customers.csv"}, d + "/full.awk"}},
                {"cat", {}, {{"cat", d + "/full.zar"}, d + "/full.cat"}}},
               [=] {
                 return same_files(d + "/full.zar", d + "/full.sqlite") && same_files(d + "/full.zar", d + "/full.awk") &&
                        same_files(d + "/full.zar", d + "/full.cat");
               }});
  t.push_back({"grouped",
               {{"zar", {}, zar("grouped.rpt", d + "/grouped.zar")},
                {"sqlite3", {}, sqlite(kGroupedSql, d + "/grouped.sqlite")}},
               [=] { return same_files(d + "/grouped.zar", d + "/grouped.sqlite"); }});
  t.push_back({"sorted",
               {{"zar", {}, zar("sorted.rpt", d + "/sorted.zar")},
                {"sqlite3", {}, sqlite(kSortedSql, d + "/sorted.sqlite")}},
               [=] { return same_files(d + "/sorted.zar", d + "/sorted.sqlite"); }});
  t.push_back({"join",
               {{"zar", {}, zar("join.rpt", d + "/join.zar")},
                {"sqlite3", {}, {{"sqlite3", d + "/invoices.sqlite", "ATTACH '" + lite + "' AS c; " + kJoinSql}, d + "/join.sqlite"}}},
               [=] { return same_files(d + "/join.zar", d + "/join.sqlite"); }});
#ifdef LOOKUP_PATH
  for (const char* how : {"key", "index"}) {
    const std::string name = how == std::string("key") ? "lookup" : "ixlookup";
    t.push_back({name,
                 {{"libz", {}, {{LOOKUP_PATH, "libz", how, db, d + "/keys"}, d + "/" + name + ".libz"}},
                  {"sqlite C", {}, {{LOOKUP_PATH, "sqlite", how, lite, d + "/keys"}, d + "/" + name + ".sqlite"}}},
                 [=] { return same_files(d + "/" + name + ".libz", d + "/" + name + ".sqlite"); }});
  }
#endif
  t.push_back({"zsort",
               {{"zsort", {}, {{ZSORT_PATH, "-0", "-1nr", "-o", d + "/zsort.out", d + "/work"}}},
                {"sort -s", {}, {{"env", "LC_ALL=C", "sort", "-s", "-t^", "-k1,1", "-k2,2nr", "-o", d + "/sort.out", d + "/work"}}}},
               [=] { return same_files(d + "/zsort.out", d + "/sort.out"); }});
  return t;
}

// Runs a task's contenders once, compares, then in turn for the rounds;
// one row per reference. With a budget (ms), fewer rounds (at least one)
// when the first runs show that the rounds would take longer.
bool time_task(const Task& task, long n, int rounds, double budget_ms, std::vector<Row>* rows) {
  std::fprintf(stderr, "bench_suite: %s, %ld records\n", task.name.c_str(), n);
  double first_ms = 0;
  if (!run_once(task.contenders, &first_ms)) return false;
  if (!task.same()) {
    std::fprintf(stderr, "bench_suite: %s at %ld records: the outputs differ; not timed\n", task.name.c_str(), n);
    return false;
  }
  if (budget_ms > 0 && first_ms * rounds > budget_ms) {
    rounds = std::max(1, int(budget_ms / first_ms));
    std::fprintf(stderr, "bench_suite: %s at %ld records: %d round%s (%.0f s a round)\n", task.name.c_str(), n,
                 rounds, rounds == 1 ? "" : "s", first_ms / 1000);
  }
  std::vector<Timing> t;
  if (!time_in_turn(task.contenders, rounds, &t)) return false;
  for (size_t i = 1; i < t.size(); ++i)
    rows->push_back({task.name, task.contenders[i].name, n, t[0].median_ms, t[i].median_ms, 0, t[0].peak_kb,
                     t[i].peak_kb});
  return true;
}

std::string load_average() {
  std::string s = slurp("/proc/loadavg");
  return s.substr(0, s.find(' ', s.find(' ', s.find(' ') + 1) + 1));
}

int usage(FILE* to, int status) {
  std::fputs(
      "usage: bench_suite [--quick] [--huge] [--sizes N,N...] [--task NAME]... [--rounds N] [--data DIR] [--out DIR]\n",
             to);
  return status;
}

}  // namespace
}  // namespace suite

int main(int argc, char** argv) {
  using namespace suite;
  std::vector<long> sizes = {10000, 100000, 1000000};
  int rounds = 0;
  std::string out_dir = ".", data_dir;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--quick") sizes = {10000, 100000};
    else if (a == "--huge") sizes.push_back(10000000);
    else if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (a == "--out" && i + 1 < argc) out_dir = argv[++i];
    else if (a == "--data" && i + 1 < argc) data_dir = argv[++i];
    else if (a == "--task" && i + 1 < argc) only.push_back(argv[++i]);
    else if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n <= 0) return usage(stderr, 2);
        sizes.push_back(n);
        p = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0') return usage(stderr, 2);
      }
    }
    else if (a == "--help") return usage(stdout, 0);
    else return usage(stderr, 2);
  }
  if (run({"/bin/sh", "-c", "command -v sqlite3 && command -v mawk"}).status != 0) {
    std::fprintf(stderr, "bench_suite: needs the sqlite3 and mawk programs\n");
    return 1;
  }
#ifndef LOOKUP_PATH
  for (const char* lookup : {"lookup", "ixlookup"})
    if (only.empty() || std::find(only.begin(), only.end(), lookup) != only.end())
      std::fprintf(stderr, "bench_suite: %s skipped: built without the SQLite 3 library\n", lookup);
#endif
  // zar's SELECT sorts with the zsort built beside it.
  const std::string zsort_dir = std::string(ZSORT_PATH).substr(0, std::string(ZSORT_PATH).rfind('/'));
  const char* path = std::getenv("PATH");
  setenv("PATH", (zsort_dir + ":" + (path && *path ? path : "/usr/bin:/bin")).c_str(), 1);
  const char* t = std::getenv("TMPDIR");
  std::string pattern = std::string(t && *t ? t : "/tmp") + "/zar-bench-suite-XXXXXX";
  if (data_dir.empty() ? !mkdtemp(pattern.data()) : mkdir(data_dir.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "bench_suite: can't make %s\n", data_dir.empty() ? pattern.c_str() : data_dir.c_str());
    return 1;
  }
  const std::string work = data_dir.empty() ? pattern : data_dir;
  const bool keep = !data_dir.empty() || std::getenv("KEEP") != nullptr;
  const std::string load_before = load_average();
  std::vector<Row> rows;
  bool ok = true;
  for (long n : sizes) {
    const std::string d = work + "/" + std::to_string(n);
    // A kept set is whole once its mark is there.
    const std::string made = d + "/made";
    if (access(made.c_str(), F_OK) != 0 && !(make_data(d, n) && std::ofstream(made).good())) {
      ok = false;
      break;
    }
    // Unless told the rounds: 5 below 10^6, else 3, as many of them as fit
    // three minutes a task from 10^7 records on (one at least).
    const int r = rounds > 0 ? rounds : n >= 1000000 ? 3 : 5;
    const double budget_ms = rounds > 0 || n < 10000000 ? 0 : 180000;
    // The loaded files the other tasks read, marked once loaded in a kept set.
    const std::string loaded = d + "/loaded";
    for (const Task& task : tasks_for(d)) {
      const bool timed = only.empty() || std::find(only.begin(), only.end(), task.name) != only.end();
      if (task.name == "load") {
        if (!timed && access(loaded.c_str(), F_OK) == 0) continue;
        (void)unlink(loaded.c_str());
        const bool done = timed ? time_task(task, n, r, budget_ms, &rows) : run_once(task.contenders) && task.same();
        if (done) (void)std::ofstream(loaded).good();
        ok = done && ok;
      } else if (timed) {
        ok = time_task(task, n, r, budget_ms, &rows) && ok;
      }
    }
    if (!keep) (void)run({"rm", "-rf", d});
  }
  if (!keep) (void)run({"rm", "-rf", work});
  // Growth: time per record against that at the smallest size.
  std::map<std::string, double> first_per_record;
  for (Row& row : rows) {
    const std::string key = row.task + "/" + row.reference;
    const double per = row.ours_ms / double(row.records);
    if (!first_per_record.count(key)) first_per_record[key] = per;
    row.growth = per / first_per_record[key];
  }
  std::printf("nproc %u, load average %s at the start, %s at the end\n", std::thread::hardware_concurrency(),
              load_before.c_str(), load_average().c_str());
  std::printf("%-8s %-9s %9s %11s %11s %7s %7s %9s %9s\n", "task", "reference", "records", "ours ms", "ref ms",
              "ratio", "growth", "ours MB", "ref MB");
  std::ofstream csv(out_dir + "/bench.csv");
  csv << "task,reference,records,ours_ms,reference_ms,ratio,growth,ours_peak_kb,reference_peak_kb\n";
  for (const Row& r : rows) {
    std::printf("%-8s %-9s %9ld %11.1f %11.1f %7.2f %7.2f %9.1f %9.1f\n", r.task.c_str(), r.reference.c_str(),
                r.records, r.ours_ms, r.ref_ms, r.ours_ms / r.ref_ms, r.growth, r.ours_kb / 1024.0,
                r.ref_kb / 1024.0);
    csv << r.task << ',' << r.reference << ',' << r.records << ',' << r.ours_ms << ',' << r.ref_ms << ','
        << r.ours_ms / r.ref_ms << ',' << r.growth << ',' << r.ours_kb << ',' << r.ref_kb << '\n';
  }
  // The plot: microseconds per record, ours solid, references dashed.
  std::vector<Series> series;
  std::map<std::string, int> group;
  for (const Row& r : rows) {
    if (!group.count(r.task)) group[r.task] = int(group.size());
    auto add = [&](const std::string& name, bool dashed, double ms) {
      for (Series& s : series)
        if (s.name == name) {
          s.points.push_back({double(r.records), 1000.0 * ms / double(r.records)});
          return;
        }
      series.push_back({name, group[r.task], dashed, {{double(r.records), 1000.0 * ms / double(r.records)}}});
    };
    add(r.task + ": ours", false, r.ours_ms);
    add(r.task + ": " + r.reference, true, r.ref_ms);
  }
  std::ofstream(out_dir + "/bench.svg") << svg_plot("Time per record, ours (solid) and reference (dashed)",
                                                   "records", "microseconds per record", series);
  std::fprintf(stderr, "bench_suite: wrote %s/bench.csv and %s/bench.svg\n", out_dir.c_str(), out_dir.c_str());
  return ok ? 0 : 1;
}
