// Pages end to end: whole reports assembled from zasm text and run by zar;
// the expected output is the whole text, every line end included.
#include <gtest/gtest.h>

#include "e2e_run.h"

namespace output_e2e {
namespace {

constexpr char kNotice[] = "No data printed for this report.";

// Page heading and footing blocks, then the main program text that follows.
std::string report(const std::string& main_code, const std::string& heading = "",
                   const std::string& footing = "") {
  std::string s = "file _parmf\nfile _varf\nmain:\n";
  if (!heading.empty()) s += "    break after_heading start page\n" + heading + "    return\nafter_heading:\n";
  if (!footing.empty()) s += "    break after_footing end page\n" + footing + "    return\nafter_footing:\n";
  return s + main_code + "    end\n";
}

TEST(OutputPages, ReportThatPrintsNothingGetsTheNoticeOnAFullPage) {
  RunResult r = run_zar(report(""), {});
  EXPECT_EQ(r.out, lines(3) + kNotice + lines(63));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(OutputPages, NoticePageHasItsHeadingAndFooting) {
  RunResult r = run_zar(report("", "    print value (str \"Heading\")\n    print nl\n",
                               "    print value (str \"Footing\")\n    print nl\n"),
                        {"-l10"});
  // -l10: Lastline 7; heading on line 4, notice on line 5, footing on line 8.
  EXPECT_EQ(r.out, lines(3) + "Heading\n" + kNotice + "\n\n\nFooting\n\n\n");
  EXPECT_EQ(r.status, 0);
}

TEST(OutputPages, NoOutputWithNothingPrintedWritesNothing) {
  RunResult r = run_zar(report("    set nooutput (const 1)\n", "    print value (str \"Heading\")\n    print nl\n"), {});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(OutputPages, NoOutputDoesNotHideAReportThatPrinted) {
  RunResult r = run_zar(report("    set nooutput (const 1)\n    print value (str \"x\")\n"), {"-l6"});
  EXPECT_EQ(r.out, lines(3) + "x\n\n\n");
}
}  // namespace
}  // namespace output_e2e
