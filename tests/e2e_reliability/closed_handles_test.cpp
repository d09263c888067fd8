// closed_handles_test: our programs started with standard handles closed
// (`>&-`, as from cron or a daemon) over real data files. The first file a
// program opens must never get a standard handle's number: output meant for
// the closed handle is a write error (status 1 and the message, when the
// error output is open), and the data, index and configuration files keep
// every byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;

constexpr int kIn = 1, kOut = 2, kErr = 4;  // handles to close

// Runs program in dir with the handles in `closed` closed; those left open
// go to /dev/null (input) and to files (outputs). TESRA is dir/lib.
Result run_closed(const ScratchDir& dir, const std::string& program, const std::vector<std::string>& args,
                  int closed) {
  std::string out_file = dir.file(".out"), err_file = dir.file(".err");
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err})
      if (fd > 2) close(fd);
    if (closed & kIn) close(0);
    if (closed & kOut) close(1);
    if (closed & kErr) close(2);
    std::string tesra = "TESRA=" + dir.file("lib");
    char* envp[] = {tesra.data(), const_cast<char*>("COUNTRY=01"), const_cast<char*>("TZ=UTC"), nullptr};
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp);
    _exit(127);
  }
  return reliability::finish(dir, {pid, out_file, err_file});
}

std::string zdb() { return built("tools/zdb/zdb"); }

// An indexed file `db` with a few records, zar's configuration file in
// lib/ and a report that prints a line.
void prepare(ScratchDir& dir) {
  dir.write("s.schema", "access indexed\nfield code char 6\nfield qty long\nkey code\nindex qty\n");
  std::string csv = "code,qty\n";
  for (int i = 0; i < 300; ++i) csv += "c" + std::to_string(i) + "," + std::to_string(i * 7) + "\n";
  dir.write("in.csv", csv);
  ASSERT_EQ(reliability::run(dir, zdb(), {"create", "s.schema", "db"}).status, 0);
  ASSERT_EQ(reliability::run(dir, zdb(), {"load", "db", "in.csv"}).status, 0);
  ASSERT_EQ(mkdir(dir.file("lib").c_str(), 0700), 0);
  dir.write("conf.schema",
            "field pagelength integer\nfield pagewidth integer\nfield firstline integer\n"
            "field lastline integer\nfield maxpages integer\nfield skippages integer\nfield nooutput boolean\n");
  dir.write("conf.csv", "pagelength,pagewidth,firstline,lastline,maxpages,skippages,nooutput\n72,132,3,68,-1,0,no\n");
  ASSERT_EQ(reliability::run(dir, zdb(), {"create", "conf.schema", "lib/zarconf"}).status, 0);
  ASSERT_EQ(reliability::run(dir, zdb(), {"load", "lib/zarconf", "conf.csv"}).status, 0);
  dir.write("r.zasm", "file _parmf\nfile _varf\nmain:\n    print value (str \"hello\")\n    print nl\n    end\n");
  ASSERT_EQ(reliability::run(dir, built("tools/zasm/zasm"), {"-o", "r.rpt", "r.zasm"}).status, 0);
}

// The bytes of every file a run could damage.
std::vector<std::string> files(const ScratchDir& dir) {
  std::vector<std::string> out;
  for (const char* n : {"db", "db.d", "db.i", "lib/zarconf", "lib/zarconf.d", "r.rpt"}) out.push_back(dir.read(n));
  return out;
}

TEST(ClosedHandles, OutputForAClosedHandleIsAWriteErrorAndNoFileChanges) {
  ScratchDir dir;
  prepare(dir);
  const std::vector<std::string> before = files(dir);
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    int closed;
    int status;
    std::string err;  // whole error output (when it is open)
  };
  const Case cases[] = {
      {"dump, output closed", zdb(), {"dump", "db"}, kOut, 1, "zdb: can't write the dump\n"},
      {"dump, all three closed", zdb(), {"dump", "db"}, kIn | kOut | kErr, 1, ""},
      {"check, output closed", zdb(), {"check", "db"}, kOut, 1, "zdb: write error on standard output\n"},
      {"check, input and output closed", zdb(), {"check", "db"}, kIn | kOut, 1,
       "zdb: write error on standard output\n"},
      {"describe, output closed", zdb(), {"describe", "db"}, kOut, 1, "zdb: write error on standard output\n"},
      {"load from standard input, input closed", zdb(), {"load", "db", "-"}, kIn, 1,
       "zdb: can't read standard input: Bad file descriptor\n"},
      {"zar, output closed", built("runtime/zar"), {"r.rpt"}, kOut, 1,
       "zar: can't write the report output: Bad file descriptor\n"},
      {"zar, all three closed", built("runtime/zar"), {"r.rpt"}, kIn | kOut | kErr, 1, ""},
      {"zasm listing, output closed", built("tools/zasm/zasm"), {"-d", "r.rpt"}, kOut, 1,
       "zasm: cannot write the listing\n"},
      {"zrc help, all three closed", built("tools/zrc/zrc"), {"--help"}, kIn | kOut | kErr, 1, ""},
  };
  for (const Case& c : cases) {
    Result r = run_closed(dir, c.program, c.args, c.closed);
    EXPECT_EQ(r.signal, 0) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    if ((c.closed & kErr) == 0) {
      EXPECT_EQ(r.err, c.err) << c.what;
    }
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_TRUE(files(dir) == before) << c.what << ": a file was changed";
  }
  // The files are still whole.
  Result check = reliability::run(dir, zdb(), {"check", "db"});
  EXPECT_EQ(check.status, 0) << check.out;
}

// A closed standard input is no data file either: a load with it closed
// works, and what the error output gets when it is closed goes nowhere.
TEST(ClosedHandles, WritersWithClosedHandlesStillWriteOnlyTheirFiles) {
  ScratchDir dir;
  prepare(dir);
  dir.write("more.csv", "code,qty\nz1,1\nz2,2\n");
  Result load = run_closed(dir, zdb(), {"load", "db", "more.csv"}, kIn | kOut | kErr);
  EXPECT_EQ(load.status, 0);
  // A failing load with its error output closed: status 1, nothing written.
  const std::vector<std::string> before = files(dir);
  dir.write("bad.csv", "code,qty\nz3,many\n");
  Result bad = run_closed(dir, zdb(), {"load", "db", "bad.csv"}, kIn | kOut | kErr);
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(files(dir) == before);
  Result check = reliability::run(dir, zdb(), {"check", "db"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("302 active"), std::string::npos) << check.out;
}

}  // namespace
