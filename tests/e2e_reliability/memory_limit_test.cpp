// Our tools under an address-space limit, as `ulimit -v` sets it: at every
// limit a run either does its whole job or ends with one line
// "TOOL: not enough memory" and status 1; never an abort, and a failed run
// leaves the files as they were.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"
#include "support/address_sanitizer.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;

// Runs program in dir with its address space limited to megabytes.
Result run_limited(const ScratchDir& dir, const std::string& program, const std::vector<std::string>& args,
                   long megabytes) {
  std::string out = dir.file(".limited_out"), err = dir.file(".limited_err");
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    rlimit limit{static_cast<rlim_t>(megabytes) << 20, static_cast<rlim_t>(megabytes) << 20};
    setrlimit(RLIMIT_AS, &limit);
    execv(argv[0], argv.data());
    _exit(126);
  }
  return reliability::finish(dir, {pid, out, err});
}

// Too little room even to load the program's shared libraries or set up its
// first thread: the system's loader refuses to start it, before any of our
// code runs.
bool could_not_start(const Result& r) {
  return r.status == 127 && (r.err.find("error while loading shared libraries") != std::string::npos ||
                             r.err.find("cannot allocate TLS data structures") != std::string::npos);
}

const long kLimitsMb[] = {6, 8, 10, 12, 16, 20, 24, 32, 48, 64, 96};

class MemoryLimit : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef ZAR_ASAN
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
  }

  // Checks one limited run against the unlimited one; counts the outcomes.
  void expect_whole_or_one_line(const Result& r, const Result& full, const std::string& line, long mb) {
    if (could_not_start(r)) return;
    ASSERT_EQ(r.signal, 0) << mb << " MB: ended by signal " << r.signal << "\n" << r.err;
    if (r.status == 0) {
      ++succeeded_;
      EXPECT_EQ(r.out, full.out) << mb << " MB";
      EXPECT_EQ(r.err, full.err) << mb << " MB";
    } else {
      ++ran_out_;
      EXPECT_EQ(r.status, 1) << mb << " MB";
      EXPECT_EQ(r.err, line) << mb << " MB";
    }
  }

  ScratchDir dir_;
  int succeeded_ = 0, ran_out_ = 0;
};

std::string customers_csv(int n) {
  std::string csv = "id,name,city\n";
  for (int i = 0; i < n; ++i)
    csv += std::to_string(i) + ",customer " + std::to_string(i) + ",city " + std::to_string(i % 37) + "\n";
  return csv;
}

constexpr char kSchema[] =
    "file customers\naccess indexed\nfield id long\nfield name char 20\nfield city char 12\nkey id\nindex city\n";

// The load holds the same memory at any size (its rows wait in a spool
// file, not in memory): it finishes in a few megabytes, and where it runs
// out it says so in one line and changes nothing.
TEST_F(MemoryLimit, ZdbLoadFinishesInLittleMemoryOrRunsOutWithOneLineAndChangesNothing) {
  const std::string zdb = built("tools/zdb/zdb");
  dir_.write("c.schema", kSchema);
  dir_.write("small.csv", customers_csv(3));
  dir_.write("big.csv", customers_csv(50000));
  long first_success_mb = 0;
  ASSERT_EQ(reliability::run(dir_, zdb, {"create", "c.schema"}).status, 0);
  ASSERT_EQ(reliability::run(dir_, zdb, {"load", "customers", "small.csv"}).status, 0);
  const Result before = reliability::run(dir_, zdb, {"dump", "customers"});
  const std::string data = dir_.read("customers"), index = dir_.read("customers.i");
  for (long mb : kLimitsMb) {
    if (succeeded_ == 2) break;  // the larger limits only repeat the success
    dir_.write("customers", data);  // each run starts from the three records
    dir_.write("customers.i", index);
    Result r = run_limited(dir_, zdb, {"load", "customers", "big.csv"}, mb);
    if (could_not_start(r)) continue;
    ASSERT_EQ(r.signal, 0) << mb << " MB: ended by signal " << r.signal << "\n" << r.err;
    Result check = reliability::run(dir_, zdb, {"check", "customers"});
    EXPECT_EQ(check.status, 0) << mb << " MB: " << check.out;
    if (r.status == 0) {
      if (++succeeded_ == 1) first_success_mb = mb;
      EXPECT_EQ(r.err, "");
      EXPECT_NE(check.out.find("50003 active"), std::string::npos) << mb << " MB: " << check.out;
      continue;
    }
    ++ran_out_;
    EXPECT_EQ(r.status, 1) << mb << " MB";
    EXPECT_EQ(r.err, "zdb: not enough memory\n") << mb << " MB";
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(dir_.read("customers") == data) << mb << " MB: the data file changed";
    EXPECT_TRUE(dir_.read("customers.i") == index) << mb << " MB: the index file changed";
    EXPECT_EQ(reliability::run(dir_, zdb, {"dump", "customers"}).out, before.out);
  }
  EXPECT_GT(succeeded_, 0) << "no limit let the load finish";
  EXPECT_LE(first_success_mb, 16) << "the load needs more memory than its caches' first pages";
}

TEST_F(MemoryLimit, ZdbDumpAndCheckEitherFinishOrRunOutWithOneLine) {
  const std::string zdb = built("tools/zdb/zdb");
  dir_.write("c.schema", kSchema);
  dir_.write("c.csv", customers_csv(20000));
  ASSERT_EQ(reliability::run(dir_, zdb, {"create", "c.schema"}).status, 0);
  ASSERT_EQ(reliability::run(dir_, zdb, {"load", "customers", "c.csv"}).status, 0);
  for (const char* command : {"dump", "check"}) {
    const Result full = reliability::run(dir_, zdb, {command, "customers"});
    ASSERT_EQ(full.status, 0) << command;
    for (long mb : kLimitsMb) {
      Result r = run_limited(dir_, zdb, {command, "customers"}, mb);
      expect_whole_or_one_line(r, full, "zdb: not enough memory\n", mb);
      // The page caches shrink to the room there is: a file this small
      // needs no more than a modest limit.
      if (mb >= 24) {
        EXPECT_EQ(r.status, 0) << command << " at " << mb << " MB: " << r.err;
      }
    }
  }
  EXPECT_GT(succeeded_, 0);
}

// The check of an index file large enough to be walked a thread per
// tree: where no thread can be had, it walks the trees one after the
// other, with the same report.
TEST_F(MemoryLimit, ZdbCheckOfALargeIndexFinishesOrRunsOutWithOneLine) {
  const std::string zdb = built("tools/zdb/zdb");
  dir_.write("c.schema", kSchema);
  dir_.write("c.csv", customers_csv(80000));
  ASSERT_EQ(reliability::run(dir_, zdb, {"create", "c.schema"}).status, 0);
  ASSERT_EQ(reliability::run(dir_, zdb, {"load", "customers", "c.csv"}).status, 0);
  const Result full = reliability::run(dir_, zdb, {"check", "customers"});
  ASSERT_EQ(full.status, 0) << full.out;
  const size_t at = full.out.find(" indexes, ");
  ASSERT_NE(at, std::string::npos) << full.out;
  ASSERT_GT(std::stol(full.out.substr(at + 10)), 4096) << full.out;
  for (long mb : kLimitsMb) {
    Result r = run_limited(dir_, zdb, {"check", "customers"}, mb);
    expect_whole_or_one_line(r, full, "zdb: not enough memory\n", mb);
  }
  EXPECT_GT(succeeded_, 0);
}

TEST_F(MemoryLimit, ZasmRunsOutWithOneLineAndLeavesNoReport) {
  const std::string zasm = built("tools/zasm/zasm");
  std::string text = "main:\n";
  for (int i = 0; i < 300000; ++i) text += "    ; a comment line that only takes room in the text\n";
  text += "    end @1\n";
  dir_.write("big.zasm", text);
  for (long mb : kLimitsMb) {
    Result r = run_limited(dir_, zasm, {"-o", "big.rpt", "big.zasm"}, mb);
    if (could_not_start(r)) continue;
    ASSERT_EQ(r.signal, 0) << mb << " MB: ended by signal " << r.signal << "\n" << r.err;
    if (r.status == 0) {
      ++succeeded_;
      EXPECT_TRUE(dir_.read("big.rpt").size() > 0);
      unlink(dir_.file("big.rpt").c_str());
      continue;
    }
    ++ran_out_;
    EXPECT_EQ(r.status, 1) << mb << " MB";
    EXPECT_EQ(r.err, "zasm: not enough memory\n") << mb << " MB";
    EXPECT_NE(access(dir_.file("big.rpt").c_str(), F_OK), 0) << mb << " MB: a report was left";
  }
  EXPECT_GT(ran_out_, 0) << "no limit made the assembler run out";
}

}  // namespace
