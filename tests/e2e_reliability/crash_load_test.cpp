// crash_load_test: `zdb load` killed with SIGKILL at random moments. Each
// round loads a base of a few thousand records (or none) into a fresh
// file, then starts a big load and kills it. A load is all or nothing: the
// next command (`zdb check`) puts back the file of a killed load, byte for
// byte as it was, says so in one line and passes; a load that finished
// first left every row. Fixed seed; the kill moments are points of the
// load's progress (sizes of the growing data file, spread from before its
// first record to a little past its end), so that they cut loads short
// however fast or loaded the machine is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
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

#ifdef ZAR_ASAN
constexpr int kRecords = 20000;  // the sanitizer build is about ten times slower
#else
constexpr int kRecords = 100000;
#endif
constexpr int kKills = 10;
constexpr int kBase = 3000;  // rows loaded, whole, before each killed load

const char* kSchema =
    "access indexed\n"
    "field code char 12\n"
    "field qty long\n"
    "field name char 20\n"
    "key code\n"
    "index qty\n";

// The CSV rows of load number `round` (header first); the codes of each
// round are their own, so no load meets a duplicate key.
std::string rows(int round, int count = kRecords) {
  std::string s = "code,qty,name\n";
  for (int i = 0; i < count; ++i) {
    char b[80];
    std::snprintf(b, sizeof b, "r%dk%07d,%d,name %d.%d\n", round, i, (i * 7919) % 100003, round, i);
    s += b;
  }
  return s;
}

// The data lines of a dump or a CSV text, as a set.
std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line))
    if (!line.empty()) out.insert(line);
  return out;
}

std::string zdb() { return built("tools/zdb/zdb"); }

// Kills loads of kRecords rows at moments chosen at random: into a file
// that holds kBase records already (a load that keeps the index up record
// by record), or, with into_empty, into a fresh empty file (a load whose
// index is built after its records).
void kill_loads(bool into_empty) {
  ScratchDir dir;
  dir.write("s.schema", kSchema);
  dir.write("base.csv", rows(-1, kBase));
  const std::set<std::string> base = into_empty ? std::set<std::string>{} : lines_of(rows(-1, kBase));

  // How much a whole load adds to the data file, and how long it takes, on
  // a file of its own.
  ASSERT_EQ(reliability::run(dir, zdb(), {"create", "s.schema", "whole"}).status, 0);
  dir.write("load.csv", rows(0));
  auto t0 = std::chrono::steady_clock::now();
  Result whole_load = reliability::run(dir, zdb(), {"load", "whole", "load.csv"});
  auto whole = std::chrono::steady_clock::now() - t0;
  ASSERT_EQ(whole_load.status, 0) << whole_load.err;
  const long whole_us = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  const uintmax_t whole_bytes = size_of(dir.file("whole"));
  ASSERT_GT(whole_bytes, 0u);
  const std::set<std::string> loaded = lines_of(rows(0));

  std::mt19937 rng(20261222);
  int killed = 0, finished_before_kill = 0;
  for (int round = 0; round < kKills; ++round) {
    ASSERT_EQ(reliability::run(dir, zdb(), {"create", "--replace", "s.schema", "db"}).status, 0);
    if (!into_empty) {
      ASSERT_EQ(reliability::run(dir, zdb(), {"load", "db", "base.csv"}).status, 0);
    }

    // A moment of the load's progress, from before its first record to a
    // little past its end: the load is killed once the data file has grown
    // by that many bytes (a load that ends first is a finished load).
    const uintmax_t start_bytes = size_of(dir.file("db"));
    const std::string data = dir.read("db"), index = dir.read("db.i");
    const std::vector<std::string> files = dir.names();
    const uintmax_t grown = rng() % (whole_bytes + whole_bytes / 10 + 1);
    reliability::Started s = reliability::start(dir, zdb(), {"load", "db", "load.csv"});
    while (!ended(s.pid) && size_of(dir.file("db")) < start_bytes + grown)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    kill(s.pid, SIGKILL);
    Result load = reliability::finish(dir, s);
    std::set<std::string> kept = base;
    Result check = reliability::run(dir, zdb(), {"check", "db"});
    if (load.signal == SIGKILL) {
      ++killed;
      // Undone by the check, which says so once, unless the load had put
      // its index in place already (then it stands whole).
      if (check.err.empty()) {
        ++finished_before_kill;
        kept.insert(loaded.begin(), loaded.end());
      } else {
        EXPECT_EQ(check.err, "zdb: db: a load that was cut short has been undone; the file is as it was before it\n");
        EXPECT_TRUE(dir.read("db") == data) << "round " << round << ": the data file is not as it was";
        EXPECT_TRUE(dir.read("db.i") == index) << "round " << round << ": the index file is not as it was";
      }
    } else {
      ASSERT_EQ(load.status, 0) << load.err;
      EXPECT_EQ(check.err, "");
      kept.insert(loaded.begin(), loaded.end());
    }
    ASSERT_EQ(check.status, 0) << "round " << round << "\n" << check.out << check.err;
    EXPECT_NE(check.out.find("no damage detected"), std::string::npos) << check.out;
    EXPECT_EQ(dir.names(), files) << "round " << round << ": files left beside the data file";

    Result dump = reliability::run(dir, zdb(), {"dump", "db"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.err, "");
    EXPECT_EQ(lines_of(dump.out), kept) << "round " << round;
  }
  // The moments chosen must really have cut loads short.
  EXPECT_GE(killed, kKills / 2);
  std::printf("killed %d of %d loads (%d of them once their index was in place); a whole load of %d records takes %ld ms\n",
              killed, kKills, finished_before_kill, kRecords, whole_us / 1000);
}

TEST(CrashLoad, KilledLoadsIntoAFileWithRecordsLeaveItAsItWas) { kill_loads(false); }

TEST(CrashLoad, KilledLoadsIntoAnEmptyFileLeaveItEmpty) { kill_loads(true); }

}  // namespace
