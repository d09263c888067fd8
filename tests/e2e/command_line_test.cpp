// The command line of zar: file arguments, unknown options, -s, ifile and
// pfile failures, and the option that follows the report name.
#include <gtest/gtest.h>

#include "e2e/e2e_texts.h"
#include "support/zar_run.h"

namespace {

// One run of zar: the arguments passed to it, the exact text expected on error output and the exit
// status. Standard output has no field because it must be empty in each case.
struct CliCase {
  const char* title;
  std::vector<std::string> args;
  std::string err;
  int status;
};

TEST(CommandLine, UsageAndOptionMessages) {
  const std::string usage = "usage: zar ifile [pfile]\n";
  // Only a usage error or a missing report gives status 1; an unknown option or an uncreatable
  // pfile is reported and the run still ends with 0. In the "-s", "-d" row the -d is taken as the
  // value of -s, so no trace appears and the error text stays empty.
  const CliCase cases[] = {
      {"no arguments", {}, usage, 1},
      {"only options", {"-d", "-l60"}, usage, 1},
      {"three file arguments", {"r.rpt", "out1", "out2"}, usage, 1},
      {"-s as the last argument", {"-s"}, usage, 1},
      {"-s without a report after its name", {"-s", "cust"}, usage, 1},
      {"unknown option, run goes on", {"-x", "-P0", "r.rpt"}, "unknown option -x\n", 0},
      {"lone dash is an unknown option", {"-", "-P0", "r.rpt"}, "unknown option -\n", 0},
      {"two unknown options", {"-q1", "-Z", "-P0", "r.rpt"}, "unknown option -q1\nunknown option -Z\n", 0},
      {"-s consumes the next argument", {"-s", "-d", "-P0", "r.rpt"}, "", 0},
      {"every known option", {"-l60", "-w100", "-t2", "-b50", "-P0", "-S1", "-c", "-v", "r.rpt"}, "", 0},
      {"missing report", {"nope.rpt"}, "can't find: nope.rpt\n", 1},
      {"pfile that cannot be created", {"-P0", "r.rpt", "no/such/dir/out"}, "can't create: no/such/dir/out\n", 0},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.title);
    // A new sandbox for each case keeps files made by one run from affecting the next.
    ZarSandbox box;
    box.assemble("r.rpt", kEndOnly);
    RunResult r = box.run(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(CommandLine, OptionAfterTheReportNameIsTheOutputFile) {
  ZarSandbox box;
  box.assemble("r.rpt", kEndOnly);
  // Options end at the first file argument, so this -d is the second file argument, the pfile.
  RunResult r = box.run({"-P0", "r.rpt", "-d"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");  // -d was not taken as the trace option
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(box.exists("-d"));
  EXPECT_EQ(box.read_text("-d"), "");
}

TEST(CommandLine, OutputFileIsCreatedAndTruncated) {
  ZarSandbox box;
  box.assemble("r.rpt", kEndOnly);
  // The old text makes the final check tell truncation from appending or leaving the file alone.
  box.write_text("out.txt", "old contents\n");
  RunResult r = box.run({"-P0", "r.rpt", "out.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(box.read_text("out.txt"), "");
}

TEST(CommandLine, OutputFileNamingTheReportStillRunsTheReport) {
  ZarSandbox box;
  box.assemble("r.rpt", kEndOnly);
  // A kEndOnly report prints nothing, so -d is what shows that its code was loaded and executed.
  RunResult r = box.run({"-d", "-P0", "r.rpt", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, empty_dump(2) + kTraceHeader + "7\tEnd of code\n");
}

TEST(CommandLine, LaterTraceOptionWinsAndTraceGoesToErrorOutput) {
  ZarSandbox box;
  box.assemble("r.rpt", kEndOnly);
  // The expected text is the same as for a single -d: repeating the option does not repeat the
  // trace.
  RunResult r = box.run({"-d", "-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, empty_dump(2) + kTraceHeader + "7\tEnd of code\n");
}

TEST(CommandLine, UnreadableReportDirectoryIsNotACompiledReport) {
  ZarSandbox box;
  // The directory exists, so the message differs from the "can't find" of a missing report.
  RunResult r = box.run({"-P0", "."});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zar: . is not a compiled report\n");
}

}  // namespace
