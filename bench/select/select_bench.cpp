// select_bench: zar reports over 10^6 customers and 10^6 invoices made with
// zdb, against the sqlite3 shell over the same rows:
//   - sorted report: every customer by balance descending, then name, an
//     order no index of the file gives, so SELECT writes the work file and
//     zsort sorts it; sqlite3 with ORDER BY on a table without an index on
//     those columns;
//   - join report: every invoice with its customer's name, fetched by a
//     keyed lookup into the customers' primary key; sqlite3 joining the two
//     tables on the customer's INTEGER PRIMARY KEY.
// The outputs are compared byte for byte before anything is timed. The
// contenders run in turn, several rounds; the medians and the ratio
// zar / sqlite3 are the counters.
//
// Run: build/bench/select/select_bench   (files go to $TMPDIR or /tmp)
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
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zasm.h"

extern char** environ;

namespace {

constexpr int kRecords = 1000000;
constexpr int kRounds = 3;

const char kCustomersSchema[] =
    "access indexed\n"
    "field custno long\n"
    "field name char 20\n"
    "field city char 12\n"
    "field balance money\n"
    "key custno\n";
const char kInvoicesSchema[] =
    "field invno long\n"
    "field icust long\n"
    "field amount money\n";

const char kSortedReport[] = R"(file _parmf
file customers path="customers"
var custno
var name
var balance
main:
    select all customers next 0 0 sort
sort:
    .sort var balance desc var name asc
next:
    open customers
loop:
    test done line (eof customers)
line:
    print len (var custno) (const 8)
    print value (str "  ")
    print len (var name) (const 22)
    print using (var balance) (str "-##########0.00")
    print nl
    read customers
    goto loop
done:
    end
)";
const char kSortedSql[] =
    "SELECT printf('%8d  %-22s%15.2f', custno, name, balance) FROM customers ORDER BY balance DESC, name";

const char kJoinReport[] = R"(file _parmf
file invoices path="invoices"
var invno
var icust
var amount
file customers path="customers"
var custno
var name
main:
    open invoices
loop:
    test done line (eof invoices)
line:
    print len (var invno) (const 8)
    print value (str "  ")
    print len (var icust lookup var name) (const 22)
    print using (var amount) (str "-######0.00")
    print nl
    read invoices
    goto loop
done:
    end
)";
const char kJoinSql[] =
    "SELECT printf('%8d  %-22s%11.2f', invno, name, amount) FROM invoices JOIN customers ON custno = icust "
    "ORDER BY invno";

std::string g_dir;

struct Run {
  int status = -1;
  double ms = 0;
};

// Runs argv in dir with standard input from in_path and standard output to
// out_path; its status and time.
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
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string in_dir(const std::string& name) { return g_dir + "/" + name; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ok(const Run& r, const char* what) {
  if (r.status == 0) return true;
  std::fprintf(stderr, "%s failed (status %d)\n", what, r.status);
  return false;
}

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

// A small fixed generator, so every run works on the same rows.
struct Random {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
};

// Customers 1 to n in a shuffled order, each with a name of its own (its
// number turned into letters through a bijection, so no two names are
// equal), a city and a balance of which many are equal; invoices 1 to n,
// each for a random customer.
void write_csv(int n) {
  Random rnd{20261226};
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
  for (int i = n - 1; i > 0; --i) std::swap(order[static_cast<size_t>(i)], order[rnd.next() % static_cast<uint32_t>(i + 1)]);
  static const char* const kCities[] = {"Berlin", "Paris", "Rome", "Oslo", "Madrid", "Vienna", "Prague", "Lisbon"};
  std::FILE* c = std::fopen(in_dir("customers.csv").c_str(), "w");
  std::fputs("custno,name,city,balance\n", c);
  for (int custno : order) {
    char name[16];
    uint64_t x = (static_cast<uint64_t>(custno) * 1000003ULL) % 8031810176ULL;  // 26^7
    name[0] = 'N';
    for (int k = 7; k >= 1; --k) {
      name[k] = static_cast<char>('A' + x % 26);
      x /= 26;
    }
    name[8] = '\0';
    const uint32_t cents = rnd.next() % 2000000;
    std::fprintf(c, "%d,%s,%s,%u.%02u\n", custno, name, kCities[rnd.next() % 8], cents / 100, cents % 100);
  }
  std::fclose(c);
  std::FILE* v = std::fopen(in_dir("invoices.csv").c_str(), "w");
  std::fputs("invno,icust,amount\n", v);
  for (int invno = 1; invno <= n; ++invno) {
    const uint32_t cents = rnd.next() % 500000;
    std::fprintf(v, "%d,%u,%u.%02u\n", invno, rnd.next() % static_cast<uint32_t>(n) + 1, cents / 100, cents % 100);
  }
  std::fclose(v);
}

bool make_file(const std::string& name, const char* schema) {
  std::ofstream(in_dir(name + ".schema")) << schema;
  return ok(run_in(g_dir, {ZDB_PATH, "create", "--replace", in_dir(name + ".schema"), in_dir(name)}, "/dev/null"),
            "zdb create") &&
         ok(run_in(g_dir, {ZDB_PATH, "load", in_dir(name), in_dir(name + ".csv")}, "/dev/null"), "zdb load");
}

std::vector<std::string> zar(const std::string& report) {
  return {ZAR_PATH, "-l0", "-t0", "-b-1", "-w200", in_dir(report)};
}
std::vector<std::string> sqlite(const char* sql) { return {"sqlite3", in_dir("db.sqlite"), sql}; }

bool same_output(const std::string& a, const std::string& b) {
  const std::string x = slurp(a), y = slurp(b);
  if (x == y && !x.empty()) return true;
  std::fprintf(stderr, "%s and %s differ (%zu and %zu bytes)\n", a.c_str(), b.c_str(), x.size(), y.size());
  return false;
}

bool prepare() {
  const char* t = std::getenv("TMPDIR");
  std::string pattern = std::string(t && *t ? t : "/tmp") + "/zar-select-bench-XXXXXX";
  std::vector<char> b(pattern.begin(), pattern.end());
  b.push_back('\0');
  if (!mkdtemp(b.data())) return false;
  g_dir = b.data();
  if (run_in("", {"sqlite3", "-version"}, "/dev/null").status != 0) {
    std::fprintf(stderr, "select_bench needs the sqlite3 program\n");
    return false;
  }
  setenv("COUNTRY", "01", 1);
  setenv("TMPDIR", g_dir.c_str(), 1);
  write_csv(kRecords);
  if (!make_file("customers", kCustomersSchema) || !make_file("invoices", kInvoicesSchema)) return false;
  std::ofstream(in_dir("import.sql"))
      << "CREATE TABLE customers(custno INTEGER PRIMARY KEY, name TEXT, city TEXT, balance REAL);\n"
         "CREATE TABLE invoices(invno INTEGER PRIMARY KEY, icust INTEGER, amount REAL);\n"
         ".mode csv\n.import --skip 1 "
      << in_dir("customers.csv") << " customers\n.import --skip 1 " << in_dir("invoices.csv") << " invoices\n";
  if (!ok(run_in("", {"sqlite3", in_dir("db.sqlite")}, "/dev/null", in_dir("import.sql")), "sqlite3 import"))
    return false;
  if (!assemble_to(kSortedReport, in_dir("sorted.rpt")) || !assemble_to(kJoinReport, in_dir("join.rpt"))) return false;
  return ok(run_in(g_dir, zar("sorted.rpt"), in_dir("sorted.zar")), "zar sorted") &&
         ok(run_in("", sqlite(kSortedSql), in_dir("sorted.sqlite")), "sqlite3 sorted") &&
         ok(run_in(g_dir, zar("join.rpt"), in_dir("join.zar")), "zar join") &&
         ok(run_in("", sqlite(kJoinSql), in_dir("join.sqlite")), "sqlite3 join") &&
         same_output(in_dir("sorted.zar"), in_dir("sorted.sqlite")) &&
         same_output(in_dir("join.zar"), in_dir("join.sqlite"));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Contender {
  const char* name;
  std::string dir;
  std::vector<std::string> argv;
  std::string out;
};

// In turn, kRounds times; ours first. The ratio ours / theirs below 1
// means ours is faster.
void in_turn(benchmark::State& state, const std::vector<Contender>& all) {
  std::vector<std::vector<double>> ms(all.size());
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round)
      for (size_t i = 0; i < all.size(); ++i) {
        const Run r = run_in(all[i].dir, all[i].argv, all[i].out);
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

void BM_SortedReport(benchmark::State& state) {
  in_turn(state, {{"zar", g_dir, zar("sorted.rpt"), in_dir("sorted.zar")},
                  {"sqlite3", "", sqlite(kSortedSql), in_dir("sorted.sqlite")}});
}

void BM_JoinReport(benchmark::State& state) {
  in_turn(state, {{"zar", g_dir, zar("join.rpt"), in_dir("join.zar")},
                  {"sqlite3", "", sqlite(kJoinSql), in_dir("join.sqlite")}});
}

BENCHMARK(BM_SortedReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_JoinReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const bool ready = prepare();
  if (ready) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_dir.empty() && std::getenv("SELECT_BENCH_KEEP") == nullptr) std::system(("rm -rf '" + g_dir + "'").c_str());
  return ready ? 0 : 1;
}
