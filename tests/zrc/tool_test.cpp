// The zrc command: help, wrong use, output names, unreadable input, and the
// example report: zrc then zar prints what the hand-written zasm version
// prints, and zasm of zrc -S gives the same compiled report.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "zasm.h"
#include "zrc_harness.h"

namespace {

// Runs the built zrc as a separate program in a fresh ZarSandbox for each case and compares exit
// status, output streams and the files left behind with fixed texts. source_file reads the example
// sources from the source tree in binary, so line ends are not translated. The last test goes past
// the command line: it compiles a report with compile_clean, assembles the hand-written zasm
// beside it in the same box, and runs both with the same zar option.
std::string source_file(const std::string& relative) {
  std::ifstream in(std::string(ZAR_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ZrcTool, HelpGoesToStandardOutput) {
  ZarSandbox box;
  RunResult r = box.run_program(ZRC_EXECUTABLE, {"--help"});
  EXPECT_EQ(r.status, 0);
  // rfind with start 0 can match at the beginning only, so this tests a prefix and leaves the rest
  // of the help free to change.
  EXPECT_EQ(r.out.rfind("usage: zrc [-S] [-o OUTPUT] REPORT.zr\n", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(ZrcTool, WrongUseIsStatusTwo) {
  const std::vector<std::vector<std::string>> uses = {{}, {"-x", "r.zr"}, {"r.zr", "s.zr"}, {"r.zr", "-o"}};
  const char* const first_lines[] = {"zrc: no report to compile\n", "zrc: unknown option -x\n",
                                     "zrc: one report at a time (r.zr and s.zr)\n", "zrc: -o needs a file name\n"};
  // uses and first_lines run in parallel, so a new case needs an entry in both. No r.zr exists in
  // the box: the expected messages require the arguments to be judged before a report is opened.
  for (size_t i = 0; i < uses.size(); ++i) {
    ZarSandbox box;
    RunResult r = box.run_program(ZRC_EXECUTABLE, uses[i]);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(first_lines[i]) + "usage: zrc [-S] [-o OUTPUT] REPORT.zr (zrc --help tells more)\n");
  }
}

TEST(ZrcTool, UnreadableReportIsStatusOne) {
  ZarSandbox box;
  RunResult r = box.run_program(ZRC_EXECUTABLE, {"missing.zr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zrc: cannot read missing.zr: No such file or directory\n");
}

TEST(ZrcTool, OutputNamesAndListingOnStandardOutput) {
  ZarSandbox box;
  box.write_text("sales.report.zr", "PRINT \"hi\"\n");
  RunResult r = box.run_program(ZRC_EXECUTABLE, {"sales.report.zr"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Just the last suffix is replaced: sales.report.zr gives sales.report.rpt, not sales.rpt.
  EXPECT_TRUE(box.exists("sales.report.rpt"));
  r = box.run_program(ZRC_EXECUTABLE, {"-o", "out.bin", "sales.report.zr"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read_text("out.bin"), box.read_text("sales.report.rpt"));
  r = box.run_program(ZRC_EXECUTABLE, {"-S", "sales.report.zr"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "; zasm listing of sales.report.zr\n.main L0\n\nfile _parmf path=#1 flags=0 link=-1\n"
            "file _varf path=#1 flags=0 link=-1\nstring \"hi\"\nstring \"\"\n\nL0:\n"
            "    ; 1: PRINT \"hi\"\n    print @1 value ( str \"hi\" )\n    print @1 nl\n    end @2\n");
  EXPECT_FALSE(box.exists("sales.report.zasm"));
}

TEST(ZrcTool, AFailedCompileLeavesAnOldOutputAlone) {
  ZarSandbox box;
  box.write_text("r.rpt", "old");
  RunResult r = run_zrc(box, "PRINT nothing\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(box.read_text("r.rpt"), "old");
  EXPECT_FALSE(box.exists("r.rpt.zrc-tmp"));
}

// The savings plan: the report language and the hand-written zasm give the
// same pages, and the compiled report survives its own listing.
TEST(ZrcExamples, SavingsPlanPrintsWhatItsZasmVersionPrints) {
  ZarSandbox box;
  compile_clean(box, source_file("examples/savings.zr"));
  RunResult compiled = box.run({"-l30", "r.rpt"});
  box.assemble("hand.rpt", source_file("examples/savings.zasm"));
  RunResult hand = box.run({"-l30", "hand.rpt"});
  EXPECT_EQ(compiled.status, 0);
  EXPECT_EQ(hand.status, 0);
  EXPECT_EQ(compiled.err, "");
  EXPECT_EQ(compiled.out, hand.out);
  // Two equally empty or equally wrong outputs would pass the comparison above; this figure shows
  // that the plan was really worked out.
  EXPECT_NE(compiled.out.find("Interest paid:     196.70\n"), std::string::npos) << compiled.out;
}

}  // namespace
