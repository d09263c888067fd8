// stop_writers_test: zdb writers ended from outside. SIGINT or SIGTERM to a
// load stops it: it says how far it got, exits with status 1, and leaves
// the file as it was before the load, which checks clean. SIGKILL to a
// reindex at points of its progress leaves the old index, byte for byte,
// or (once it has finished) the new one; either way the file checks clean.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/address_sanitizer.h"
#include "run_program.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;
using reliability::ended;
using reliability::size_of;

std::string zdb() { return built("tools/zdb/zdb"); }

const char* kSchema = "access indexed\nfield code char 12\nfield qty long\nkey code\nindex qty\n";

std::string rows(const std::string& prefix, int n) {
  std::string s = "code,qty\n";
  for (int i = 0; i < n; ++i) {
    char b[64];
    std::snprintf(b, sizeof b, "%s%07d,%d\n", prefix.c_str(), i, (i * 7919) % 10007);
    s += b;
  }
  return s;
}

#ifdef ZAR_ASAN
constexpr int kRows = 30000;
#else
constexpr int kRows = 200000;
#endif

// Signals loads of kRows rows into a file holding `base` records (none:
// a fresh file, whose index is built after the records) at points of their
// progress: each stops, says so in one line and leaves the file as it was
// before it, byte for byte, with nothing beside it.
void stop_loads(int base) {
  ScratchDir dir;
  dir.write("s.schema", kSchema);
  dir.write("base.csv", rows("b", base));
  dir.write("big.csv", rows("g", kRows));
  int stopped = 0;
  // Points of the load's progress: bytes the data file has grown by (a
  // little, a good part of the whole load's 17-byte records, all of them).
  const uintmax_t points[] = {20 * 17, uintmax_t(kRows) * 17 / 2, uintmax_t(kRows) * 17};
  int round = 0;
  for (int sig : {SIGINT, SIGTERM, SIGINT, SIGTERM}) {
    ASSERT_EQ(reliability::run(dir, zdb(), {"create", "--replace", "s.schema", "db"}).status, 0);
    if (base > 0) {
      ASSERT_EQ(reliability::run(dir, zdb(), {"load", "db", "base.csv"}).status, 0);
    }
    const std::string data = dir.read("db"), index = dir.read("db.i");
    const std::vector<std::string> files = dir.names();
    const uintmax_t start = size_of(dir.file("db"));
    const uintmax_t point = points[round++ % 3];
    reliability::Started s = reliability::start(dir, zdb(), {"load", "db", "big.csv"});
    while (!ended(s.pid) && size_of(dir.file("db")) < start + point)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(s.pid, sig);
    Result r = reliability::finish(dir, s);
    ASSERT_EQ(r.signal, 0) << "ended by the signal itself";
    if (r.status == 0) continue;  // it finished first
    ++stopped;
    EXPECT_EQ(r.status, 1);
    std::smatch m;
    const std::regex said("zdb: db: stopped by (SIGINT|SIGTERM) after ([0-9]+) of " + std::to_string(kRows) +
                          " records \\(nothing was loaded\\)\n");
    ASSERT_TRUE(std::regex_match(r.err, m, said)) << r.err;
    EXPECT_EQ(m[1], sig == SIGINT ? "SIGINT" : "SIGTERM");
    EXPECT_EQ(r.out, "");
    // The files as they were, and nothing left beside them.
    EXPECT_TRUE(dir.read("db") == data) << "the data file changed";
    EXPECT_TRUE(dir.read("db.i") == index) << "the index file changed";
    EXPECT_EQ(dir.names(), files);
    Result check = reliability::run(dir, zdb(), {"check", "db"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.err, "");
    EXPECT_NE(check.out.find(": " + std::to_string(base) + " active"), std::string::npos) << check.out;
    Result dump = reliability::run(dir, zdb(), {"dump", "db"});
    EXPECT_EQ(dump.out, rows("b", base));
  }
  EXPECT_GE(stopped, 1) << "every load finished before its signal";
}

TEST(StopWriters, SignalStopsALoadIntoAFileWithRecordsAndLeavesItAsItWas) { stop_loads(3000); }

TEST(StopWriters, SignalStopsALoadIntoAnEmptyFileAndLeavesItEmpty) { stop_loads(0); }

TEST(StopWriters, KilledReindexLeavesTheOldIndexOrTheNewOne) {
  ScratchDir dir;
  dir.write("s.schema", kSchema);
  dir.write("big.csv", rows("r", kRows / 2));
  ASSERT_EQ(reliability::run(dir, zdb(), {"create", "s.schema", "db"}).status, 0);
  ASSERT_EQ(reliability::run(dir, zdb(), {"load", "db", "big.csv"}).status, 0);
  const std::string old_index = dir.read("db.i");
  const std::string data = dir.read("db");
  // How long a whole reindex takes, to spread the kills over it.
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(reliability::run(dir, zdb(), {"reindex", "db"}).status, 0);
  const long whole_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  const std::string new_index = dir.read("db.i");
  std::mt19937 rng(20261226);
  int killed = 0;
  for (int round = 0; round < 8; ++round) {
    dir.write("db.i", old_index);
    reliability::Started s = reliability::start(dir, zdb(), {"reindex", "db"});
    // Points of its progress: once the new index file is there and has
    // grown to a share of its size, or, at the end, a moment near its end.
    const uintmax_t grown = rng() % (new_index.size() + 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(whole_us * 2);
    while (!ended(s.pid) && size_of(dir.file("db.rebuild.i")) < grown && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    kill(s.pid, SIGKILL);
    Result r = reliability::finish(dir, s);
    if (r.signal == SIGKILL) ++killed;
    const std::string now = dir.read("db.i");
    EXPECT_TRUE(now == old_index || now == new_index) << "round " << round << ": an index half made";
    EXPECT_EQ(dir.read("db"), data);
    Result check = reliability::run(dir, zdb(), {"check", "db"});
    EXPECT_EQ(check.status, 0) << "round " << round << "\n" << check.out;
  }
  // A later reindex clears what a kill left beside the file.
  ASSERT_EQ(reliability::run(dir, zdb(), {"reindex", "db"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("db.rebuild.i")));
  EXPECT_GE(killed, 1);
  std::printf("reindex killed %d of 8 times\n", killed);
}

}  // namespace
