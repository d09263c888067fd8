// PRINT end to end: every item kind through zar, the output compared whole.
// Each case prints its items on the first body line of a 5-line page
// (-l5: Firstline 4, Lastline 2), closed by the end of the report.
#include <gtest/gtest.h>

#include "e2e_run.h"

namespace output_e2e {
namespace {

// A date and its parts: 15 March 1990 (day 15 and year 1990 are integers).
constexpr char kDate[] = "const 3 const 15 const 1990 date";

RunResult print_items(const std::string& items, const std::vector<std::string>& options = {"-l6"}) {
  return run_zar("file _parmf\nfile _varf\nmain:\n" + items + "    end\n", options);
}

// -l6: Lastline 3 is before Firstline 4, so the only line ends the page.
std::string one_line(const std::string& text) { return lines(3) + text + "\n" + lines(2); }

TEST(OutputPrint, ValuesWithLengthAndPrecision) {
  const std::string d = kDate;
  struct Case { std::string item; std::string text; } cases[] = {
      {"print len (str \"abc\") (const 6)", "abc   "},
      {"print len (str \"abc\") (const -6)", "   abc"},
      {"print len (" + d + " day) (const 5)", "   15"},
      {"print len (" + d + " day) (const -5)", "15   "},
      {"print len (str \"abcdef\") (const 3)", "abcdef"},
      {"print lenprec (str \"abcdef\") (const 3) (const 2)", "ab "},
      {"print lenprec (str \"abcdef\") (const 2) (const -1)", "  "},
      {"print prec (const 3.7) (const -3)", "4"},
      {"print prec (const 2.345) (const 2)", "2.35"},
      {"print len (const 12.5) (const 8)", "    12.5"},
      {"print value (" + d + ")", "03/15/90"},
      {"print prec (" + d + ") (const 3)", "03/"},
      {"print len (" + d + ") (const -10)", "  03/15/90"},
      {"print prec (" + d + " year) (const 2)", "1990"},
      {"print value (const 1 const 1 eq)", "yes"},
      {"print len (const 1 const 2 eq) (const 4)", "no  "},
      {"print value (const 13 const 30 const 5 time)", "13:30:05"},
      {"print prec (const 13 const 30 const 5 time) (const 5)", "13:30"},
      {"print len (str \"x\") (const 300)", "x" + std::string(254, ' ')},
  };
  for (const Case& c : cases) {
    RunResult r = print_items("    " + c.item + "\n", {"-l6", "-w300"});
    EXPECT_EQ(r.out, one_line(c.text)) << c.item;
    EXPECT_EQ(r.err, "") << c.item;
    EXPECT_EQ(r.status, 0) << c.item;
  }
}

TEST(OutputPrint, EmptyFieldOpensNoPage) {
  // A precision below 0 counts as 0: the text is empty, no character is
  // written, so no page is opened and there is none to close.
  RunResult r = print_items("    print prec (str \"abcdef\") (const -1)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
}

TEST(OutputPrint, UsingFormats) {
  const std::string d = kDate;
  struct Case { std::string item; std::string text; } cases[] = {
      {"print using (str \"abc\") (str \"###\")", "abc"},
      {"print using (" + d + " year const 100 mul) (str \"###,###\")", "199,000"},
      {"print using (const 1234.5) (str \"###,##0.00\")", "  1,234.50"},
      {"print using (" + d + ") (str \"dd.mm.yyyy\")", "15.03.1990"},
      {"print using (const 1 const 1 eq) (str \"###\")", "yes"},
  };
  for (const Case& c : cases) {
    RunResult r = print_items("    " + c.item + "\n");
    EXPECT_EQ(r.out, one_line(c.text)) << c.item;
    EXPECT_EQ(r.status, 0) << c.item;
  }
}

TEST(OutputPrint, UsingThatProducesNothingEmitsNothing) {
  // A conversion that fails emits nothing, not an empty text: the report
  // has still printed nothing and ends with the notice. An empty string is
  // a text and is emitted: the report has printed.
  const std::string d = kDate;
  RunResult failed = print_items("    print using (" + d + " year const 100 mul) (str \"##\")\n");
  EXPECT_EQ(failed.out, one_line("No data printed for this report."));
  EXPECT_EQ(failed.status, 0);
  RunResult empty = print_items("    print using (str \"\") (str \"##\")\n");
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.status, 0);
}

TEST(OutputPrint, ValuesLeftUnderAnExpressionsResultNeverReachALaterStatement) {
  // The first expression leaves "abc" under its result; the PRINT's
  // expression pushes nothing of its own (9999 is no code), so it has no
  // value: the run stops instead of printing what an earlier statement left.
  RunResult r = run_zar(
      "file _parmf\nfile _varf\nvar s type=string\nmain:\n"
      "    assign s (str \"abc\" str \"def\")\n"
      "    print value (var s)\n"
      "    print value (9999)\n"
      "    end\n",
      {"-l6"});
  EXPECT_EQ(r.out, lines(3) + "def");
  EXPECT_EQ(r.err, "zar: expression stack underflow\n");
  EXPECT_EQ(r.status, 1);
}

TEST(OutputPrint, Tabs) {
  struct Case { std::string items; std::string text; } cases[] = {
      {"print value (str \"abc\")\n    print tab (const 10)\n    print value (str \"x\")", "abc      x"},
      {"print value (str \"abcdefghijk\")\n    print tab (const 10)\n    print value (str \"x\")", "abcdefghijk x"},
      {"print tab (const 90)\n    print value (str \"x\")", " x"},
      {"print tab (const 80)\n    print value (str \"x\")", std::string(79, ' ') + "x"},
      {"print value (str \"ab\")\n    print tabrel (const 3)\n    print value (str \"x\")", "ab   x"},
      {"print tabrel (const -1)\n    print value (str \"x\")", " x"},
      {"print tabrel (const 80)\n    print value (str \"x\")", " x"},
      {"print tabrel (const 0)\n    print value (str \"x\")", "x"},
  };
  for (const Case& c : cases) {
    RunResult r = print_items("    " + c.items + "\n");
    EXPECT_EQ(r.out, one_line(c.text)) << c.items;
  }
}

TEST(OutputPrint, EmptyTabStartsTheReportHeading) {
  RunResult r = print_items(
      "    break after start report\n    print value (str \"Report heading\")\n    print nl\n    return\n"
      "after:\n    print tabrel (const 0)\n",
      {"-l8"});
  EXPECT_EQ(r.out, lines(3) + "Report heading\n" + lines(4));
}

TEST(OutputPrint, NewLineAndPageBreak) {
  RunResult r = print_items("    print value (str \"a\")\n    print nl\n    print value (str \"b\")\n    print bp\n"
                            "    print bp\n    print value (str \"c\")\n",
                            {"-l7"});
  // -l7: Lastline 4, so one body line per page: a closes page 1 with its line
  // end, b starts page 2 and BP closes it, the second BP makes an empty page.
  EXPECT_EQ(r.out, lines(3) + "a\n" + lines(3) + lines(3) + "b\n" + lines(3) + lines(3) + "\n" + lines(3) +
                       lines(3) + "c\n" + lines(3));
}

TEST(OutputPrint, TraceOfPrintItems) {
  RunResult r = run_zar("file _parmf\nfile _varf\nmain:\n    print @7 lenprec (str \"ab\") (const 4) (const 1)\n"
                        "    print @8 nl\n    end @9\n",
                        {"-d", "-l6"});
  EXPECT_EQ(r.out, one_line("a   "));
  const std::string trace = r.err.substr(r.err.find("Line\tInstr\tOperand\n"));
  EXPECT_EQ(trace,
            "Line\tInstr\tOperand\n"
            "7\tPRINT\tvalue:length:precision\n"
            "\t\t\tPush string = 'ab'\n"
            "\t\tLen =\n"
            "\t\t\tPush constant = 4\n"
            "\t\tPrec =\n"
            "\t\t\tPush constant = 1\n"
            "8\tPRINT\tNL\n"
            "9\tEnd of code\n");
}

}  // namespace
}  // namespace output_e2e
