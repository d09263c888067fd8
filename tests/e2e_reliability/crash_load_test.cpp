// crash_load_test: `zdb load` killed with SIGKILL at random moments. Each
// round loads a small base into a fresh file, then starts a big load and
// kills it. After the kill `zdb check` either passes, or finds only index
// damage that `zdb reindex` repairs without touching a record (the dump
// before and after is the same) and after which the check passes. No
// record of a load that finished is lost, and every record present is
// exactly one of the loaded rows. Fixed seed; the kill moments are points
// of the load's progress (sizes of the growing data file, spread from
// before its first record to a little past its end), so that they cut
// loads short however fast or loaded the machine is.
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

#include "support/address_sanitizer.h"
#include "run_program.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;

#ifdef ZAR_ASAN
constexpr int kRecords = 20000;  // the sanitizer build is about ten times slower
#else
constexpr int kRecords = 100000;
#endif
constexpr int kKills = 10;
constexpr int kBase = 500;  // rows loaded, whole, before each killed load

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

// True once the process has ended; it stays waitable for finish.
bool ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// The size of a file, 0 while it does not exist.
uintmax_t size_of(const std::string& path) {
  std::error_code ec;
  uintmax_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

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
  int killed = 0, repaired = 0;
  for (int round = 0; round < kKills; ++round) {
    ASSERT_EQ(reliability::run(dir, zdb(), {"create", "--replace", "s.schema", "db"}).status, 0);
    if (!into_empty) {
      ASSERT_EQ(reliability::run(dir, zdb(), {"load", "db", "base.csv"}).status, 0);
    }

    // A moment of the load's progress, from before its first record to a
    // little past its end: the load is killed once the data file has grown
    // by that many bytes (a load that ends first is a finished load).
    const uintmax_t start_bytes = size_of(dir.file("db"));
    const uintmax_t grown = rng() % (whole_bytes + whole_bytes / 10 + 1);
    reliability::Started s = reliability::start(dir, zdb(), {"load", "db", "load.csv"});
    while (!ended(s.pid) && size_of(dir.file("db")) < start_bytes + grown)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    kill(s.pid, SIGKILL);
    Result load = reliability::finish(dir, s);
    std::set<std::string> kept = base;
    if (load.signal == SIGKILL) {
      ++killed;
    } else {
      ASSERT_EQ(load.status, 0) << load.err;
      kept.insert(loaded.begin(), loaded.end());
    }

    Result check = reliability::run(dir, zdb(), {"check", "db"});
    Result dump = reliability::run(dir, zdb(), {"dump", "db"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    if (check.status != 0) {
      ASSERT_EQ(check.status, 1) << check.out << check.err;
      // Only the index may be damaged: reindex repairs it and the records
      // stay as they are.
      Result reindex = reliability::run(dir, zdb(), {"reindex", "db"});
      ASSERT_EQ(reindex.status, 0) << "round " << round << "\n" << check.out << reindex.err;
      Result again = reliability::run(dir, zdb(), {"check", "db"});
      ASSERT_EQ(again.status, 0) << "round " << round << "\n" << again.out;
      EXPECT_EQ(reliability::run(dir, zdb(), {"dump", "db"}).out, dump.out) << "round " << round;
      ++repaired;
    } else {
      EXPECT_NE(check.out.find("no damage detected"), std::string::npos) << check.out;
    }

    std::set<std::string> present = lines_of(dump.out);
    for (const std::string& r : kept) ASSERT_TRUE(present.count(r)) << "round " << round << ": lost " << r;
    for (const std::string& r : present)
      ASSERT_TRUE(base.count(r) || loaded.count(r)) << "round " << round << ": not loaded: " << r;
  }
  // The moments chosen must really have cut loads short.
  EXPECT_GE(killed, kKills / 2);
  std::printf("killed %d of %d loads; %d needed a reindex; a whole load of %d records takes %ld ms\n", killed,
              kKills, repaired, kRecords, whole_us / 1000);
}

TEST(CrashLoad, KilledLoadsLoseNothingAndLeaveOnlyWhatReindexRepairs) { kill_loads(false); }

TEST(CrashLoad, KilledLoadsIntoAnEmptyFileLeaveOnlyWhatReindexRepairs) { kill_loads(true); }

}  // namespace
