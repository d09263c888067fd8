// Pages end to end: whole reports assembled from zasm text and run by zar;
// the expected output is the whole text, every line end included.
#include <gtest/gtest.h>

#include "e2e_run.h"

namespace output_e2e {
namespace {

// The text has no line end of its own; the expected outputs add the one that padding or a footing
// brings.
constexpr char kNotice[] = "No data printed for this report.";

// Page heading and footing blocks, then the main program text that follows.
std::string report(const std::string& main_code, const std::string& heading = "",
                   const std::string& footing = "") {
  // The break statements come before main_code so that both blocks are registered when the first
  // character opens a page. heading, footing and main_code must each be empty or end in \n,
  // because the next statement is appended directly.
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

// With nooutput set, an empty report opens no page at all, so the heading block does not run
// either and no margins are written.
TEST(OutputPages, NoOutputWithNothingPrintedWritesNothing) {
  RunResult r = run_zar(report("    set nooutput (const 1)\n", "    print value (str \"Heading\")\n    print nl\n"), {});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// nooutput matters only when nothing was printed. One character is enough to get the whole page,
// here 6 lines.
TEST(OutputPages, NoOutputDoesNotHideAReportThatPrinted) {
  RunResult r = run_zar(report("    set nooutput (const 1)\n    print value (str \"x\")\n"), {"-l6"});
  EXPECT_EQ(r.out, lines(3) + "x\n\n\n");
}

// Three pages, each closed by BP or by the end of the report, with $page in
// the page heading and footing. -l8: Lastline 5, so heading on line 4, body
// on line 5, footing on line 6, blank lines 7 and 8.
const std::string kThreePages = report(
    "    print value (str \"one\")\n    print bp\n"
    "    print value (str \"two\")\n    print bp\n"
    "    print value (str \"three\")\n",
    "    print value (str \"Page \")\n    print value (var $page)\n    print nl\n",
    "    print value (str \"end of page \")\n    print value (var $page)\n    print nl\n");

// k must be 1 to 3; entry 0 of kBody only makes the index equal to the page number. The line ends
// add up to the 8 of -l8: 3 + 1 + 1 + 1 + 2.
std::string page_of_three(int k) {
  static const char* const kBody[] = {"", "one", "two", "three"};
  const std::string n = std::to_string(k);
  return lines(3) + "Page " + n + "\n" + kBody[k] + "\nend of page " + n + "\n" + lines(2);
}

// Declares $page in the _parmf section by replacing the first line of the report. That line is cut
// by its length without a check, so r must begin with exactly "file _parmf\n", as the result of
// report() does.
std::string with_page_var(const std::string& r) {
  return "file _parmf\nvar $page type=integer\n" + r.substr(std::string("file _parmf\n").size());
}

// -S gives the number of pages left out at the start and -P the number of the last page printed,
// counted from the first page of the report: -S1 -P2 prints page 2 alone. Skipped pages still
// count in $page. Skipping more pages than there are gives empty output and is not an error.
TEST(OutputPages, SkippagesAndMaxpagesCutTheRun) {
  struct Case { std::vector<std::string> options; std::string expected; } cases[] = {
      {{"-l8"}, page_of_three(1) + page_of_three(2) + page_of_three(3)},
      {{"-l8", "-S1", "-P2"}, page_of_three(2)},
      {{"-l8", "-S2"}, page_of_three(3)},
      {{"-l8", "-P1"}, page_of_three(1)},
      {{"-l8", "-P0"}, ""},
      {{"-l8", "-S5"}, ""},
  };
  for (const Case& c : cases) {
    RunResult r = run_zar(with_page_var(kThreePages), c.options);
    EXPECT_EQ(r.out, c.expected) << c.options.back();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(OutputPages, SetSkippagesAndMaxpagesWhileRunning) {
  // Set before the first character: the first two pages are laid out only.
  RunResult r = run_zar(with_page_var(report("    set skippages (const 1)\n    set maxpages (const 2)\n" +
                                             kThreePages.substr(kThreePages.find("    print value (str \"one\")")),
                                             "    print value (str \"Page \")\n    print value (var $page)\n    print nl\n",
                                             "    print value (str \"end of page \")\n    print value (var $page)\n    print nl\n")),
                        {"-l8"});
  // The comparison covers as many characters as page 2 has. The output must open with page 2, so
  // page 1 was laid out and counted but not written.
  EXPECT_EQ(r.out.substr(0, page_of_three(2).size()), page_of_three(2));
  EXPECT_EQ(r.status, 0);
}

TEST(OutputPages, HeadingLongerThanThePageWidthWraps) {
  RunResult r = run_zar(report("    print value (str \"body\")\n",
                               "    print value (str \"ABCDEFGHIJKLMNO\")\n    print nl\n"),
                        {"-l10", "-w10"});
  EXPECT_EQ(r.out, lines(3) + "ABCDEFGHIJ\nKLMNO\nbody\n" + lines(4));
}

// Lastline stays at the 7 that -l10 gave it when only the page length changes. The body is filled
// up to there, which makes 3 + 4 = 7 line ends.
TEST(OutputPages, PageLengthSetSmallerMidPage) {
  RunResult r = run_zar(report("    print value (str \"a\")\n    print nl\n    set pagelength (const 6)\n"
                               "    print value (str \"b\")\n"),
                        {"-l10"});
  // The footing line is 8 (Lastline 7); no bottom margin fits below it.
  EXPECT_EQ(r.out, lines(3) + "a\nb\n\n\n");
}

TEST(OutputPages, LastlineSetToAPassedLineStillEndsTheReport) {
  RunResult r = run_zar(report("    print value (str \"a\")\n    print nl\n    set lastline (const 2)\n"
                               "    print value (str \"b\")\n    print nl\n    print value (str \"c\")\n",
                               "", "    print value (str \"F\")\n    print nl\n"),
                        {"-l10"});
  EXPECT_EQ(r.out, lines(3) + "a\nb\nc\nF\n" + lines(3));
  EXPECT_EQ(r.status, 0);
}

// run_zar waits for zar without a time limit, so a setting that made the page loop run forever
// would hang this test and not just fail it.
TEST(OutputPages, ImpossibleSettingsFromTheCommandLineTerminate) {
  struct Case { std::vector<std::string> options; std::string expected; } cases[] = {
      {{"-t10", "-b5"}, lines(9) + "x\n" + lines(56)},  // Firstline after Lastline
      {{"-l2"}, lines(3) + "x\n"},                       // Pagelength 2, Lastline -1
      {{"-l0"}, lines(3) + "x\n"},
      {{"-l-5"}, lines(3) + "x\n"},
      {{"-w0"}, lines(3) + "x\n" + lines(62)},
      // No page is ever opened, so the line counter stays 0 and the end of
      // the report has no page to close.
      {{"-t0"}, "x"},
      {{"-t0", "-b0"}, "x"},
  };
  for (const Case& c : cases) {
    RunResult r = run_zar(report("    print value (str \"x\")\n"), c.options);
    EXPECT_EQ(r.out, c.expected) << c.options.front();
    EXPECT_EQ(r.status, 0);
  }
}

// With -l12 Lastline is 9. Skipping to 8 is carried out, but 10 lies in the bottom margin, so the
// statement does nothing and "y" lands right behind "x".
TEST(OutputPages, SkipBeyondLastlineIsIgnored) {
  RunResult r = run_zar(report("    skip (const 8)\n    print value (str \"x\")\n    skip (const 10)\n"
                               "    print value (str \"y\")\n"),
                        {"-l12"});
  EXPECT_EQ(r.out, lines(7) + "xy\n\n" + lines(3));
}

// A width of 0 still lets each line take one character, so the text moves on. The line ends are 3
// + 2 + 61 = 66, one full page.
TEST(OutputPages, WidthZeroPutsOneCharacterOnEachLine) {
  RunResult r = run_zar(report("    print value (str \"abc\")\n"), {"-w0"});
  EXPECT_EQ(r.out, lines(3) + "a\nb\nc" + lines(61));
}

TEST(OutputPages, SkipMovesDownTheBody) {
  RunResult r = run_zar(report("    skip (const 8)\n    print value (str \"eight\")\n"
                               "    skip (const 6)\n    print value (str \"!\")\n    print nl\n"
                               "    skip (const 10)\n    print value (str \"ten\")\n"),
                        {"-l14"});
  EXPECT_EQ(r.out, lines(7) + "eight!\n\nten\n\n" + lines(3));
}

// Both ways out are covered: standard output and a print file named as an argument. The name
// starts with a slash, so run_zar passes it on without putting the run's directory before it.
TEST(OutputPages, FullDiskEndsTheRunWithAFatalError) {
  const std::string expected_err = "zar: can't write the report output: No space left on device\n";
  RunResult to_stdout = run_zar(report("    print value (str \"x\")\n"), {}, {}, "/dev/full");
  EXPECT_EQ(to_stdout.err, expected_err);
  EXPECT_EQ(to_stdout.status, 1);
  RunResult to_pfile = run_zar(report("    print value (str \"x\")\n"), {}, {"/dev/full"});
  EXPECT_EQ(to_pfile.err, expected_err);
  EXPECT_EQ(to_pfile.status, 1);
}

// A process killed by the broken pipe signal would show here as status 128 plus the signal number.
// Status 1 with a message means that zar saw the failed write itself and ended in order.
TEST(OutputPages, ClosedPipeEndsTheRunWithAFatalError) {
  RunResult r = run_zar(report("    print value (str \"x\")\n"), {}, {}, "|closed");
  EXPECT_EQ(r.err, "zar: can't write the report output: Broken pipe\n");
  EXPECT_EQ(r.status, 1);
}

// run_zar adds the content of out.txt to what it captured from standard output, so text sent to
// both places would appear twice here.
TEST(OutputPages, ReportGoesToThePrintFile) {
  RunResult r = run_zar(report("    print value (str \"x\")\n"), {"-l5"}, {"out.txt"});
  EXPECT_EQ(r.out, lines(3) + "x\n\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace output_e2e
