// Control breaks on report variables, totals and Test end to end: the whole
// output of reports that assign, total and loop.
#include <gtest/gtest.h>

#include "e2e_run.h"
#include "support/zar_run.h"

namespace output_e2e {
namespace {

// Puts the three top margin lines before body and pads with blank lines until the page has
// page_length line ends: a body of 8 lines on a page of 20 gives 3 + 8 + 9. Every line of body
// must end in \n, since line ends are what is counted. body may hold at most page_length - 3 of
// them; with more, the count passed to lines() is negative and its cast to size_t asks for a huge
// string.
std::string body_page(const std::string& body, int page_length) {
  int body_lines = 0;
  for (char c : body) body_lines += c == '\n';
  return lines(3) + body + lines(page_length - 3 - body_lines);
}

// A break statement registers its block and goes on at the label behind it, so nothing prints at
// that point. The first assign of G runs only the heading, and the second "A" changes nothing. "B"
// runs the footing while G still reads "A", then the heading. T (flags=t) gives 1 + 2 + 3 = 6 and
// starts over, so the last total is 4, while R (flags=r) goes on to 10. The end of the report runs
// the end report block, but no footing for group B.
TEST(OutputBreaks, GroupHeadingsFootingsAndTotalsOnAVariable) {
  const std::string r =
      "file _parmf\nfile _varf\n"
      "var G type=string\nvar N type=integer\n"
      "var T type=real total=N flags=t\nvar R type=real total=N flags=r\n"
      "main:\n"
      "    break a1 start fields var G\n"
      "    print value (str \"Group \")\n    print value (var G)\n    print nl\n    return\n"
      "a1:\n"
      "    break a2 end fields var G\n"
      "    print value (str \"End of \")\n    print value (var G)\n"
      "    print value (str \" total \")\n    print value (var T)\n"
      "    print value (str \" running \")\n    print value (var R)\n    print nl\n    return\n"
      "a2:\n"
      "    break a3 end report\n"
      "    print value (str \"Last total \")\n    print value (var T)\n"
      "    print value (str \" running \")\n    print value (var R)\n    print nl\n    return\n"
      "a3:\n"
      "    assign G (str \"A\")\n"
      "    assign N (const 1)\n    call item\n"
      "    assign N (const 2)\n    call item\n"
      "    assign G (str \"A\")\n"
      "    assign N (const 3)\n    call item\n"
      "    assign G (str \"B\")\n"
      "    assign N (const 4)\n    call item\n"
      "    end\n"
      "item:\n    print value (str \"  \")\n    print value (var N)\n    print nl\n    return\n";
  RunResult out = run_zar(r, {"-l20"});
  EXPECT_EQ(out.out, body_page("Group A\n  1\n  2\n  3\nEnd of A total 6 running 6\nGroup B\n  4\n"
                               "Last total 4 running 10\n",
                               20));
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(out.status, 0);
}

// One block watches both variables, and each assign that changes either of them runs it once. Of
// the five assigns to X and Y, three change a value, which gives three lines. Y has no value yet
// when the first heading runs and prints as 0.
TEST(OutputBreaks, StructureWatchingTwoVariablesRunsWhenEitherChanges) {
  const std::string r =
      "file _parmf\nfile _varf\nvar X type=real\nvar Y type=real\nvar Z type=real\n"
      "main:\n"
      "    break a1 start fields var X var Y\n"
      "    print value (str \"X=\")\n    print value (var X)\n"
      "    print value (str \" Y=\")\n    print value (var Y)\n    print nl\n    return\n"
      "a1:\n"
      "    assign X (const 1)\n"   // heading: X=1 Y=
      "    assign Z (const 5)\n"   // not watched
      "    assign Y (const 2)\n"   // heading: X=1 Y=2
      "    assign Y (const 2)\n"   // unchanged
      "    assign X (const 1)\n"   // unchanged
      "    assign X (const 3)\n"   // heading: X=3 Y=2
      "    end\n";
  RunResult out = run_zar(r, {"-l12"});
  EXPECT_EQ(out.out, body_page("X=1 Y=0\nX=1 Y=2\nX=3 Y=2\n", 12));
}

// The two blocks watch the same X, one from each side of the store. Assigning 2 over 1 prints "end
// 1" before the new value is in place and "start 2" after it. The first assign has no earlier
// value to close, and the last value, 3, gets no "end" line when the report finishes.
TEST(OutputBreaks, FootingSeesTheOldValueAndHeadingTheNew) {
  const std::string r =
      "file _parmf\nfile _varf\nvar X type=real\n"
      "main:\n"
      "    break a1 end fields var X\n"
      "    print value (str \"end \")\n    print value (var X)\n    print nl\n    return\n"
      "a1:\n"
      "    break a2 start fields var X\n"
      "    print value (str \"start \")\n    print value (var X)\n    print nl\n    return\n"
      "a2:\n"
      "    assign X (const 1)\n    assign X (const 2)\n    assign X (const 2)\n    assign X (const 3)\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l12"});
  EXPECT_EQ(out.out, body_page("start 1\nend 1\nstart 2\nend 2\nstart 3\n", 12));
}

TEST(OutputBreaks, TestLoopsUntilItsConditionFails) {
  const std::string r =
      "file _parmf\nfile _varf\nvar I type=real\n"
      "main:\n"
      "    assign I (const 0)\n"
      "loop:\n"
      "    test body done (var I const 3 lt)\n"
      "body:\n"
      "    assign I (var I const 1 add)\n    print value (var I)\n    print nl\n    goto loop\n"
      "done:\n"
      "    test yes no (str \"yes\")\n"
      "yes:\n    print value (str \"text yes is true\")\n    print nl\n"
      "no:\n"
      "    test t2 f2 (const 0.0001)\n"
      "t2:\n    print value (str \"small is true\")\n    print nl\n"
      "f2:\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l12"});
  EXPECT_EQ(out.out, body_page("1\n2\n3\ntext yes is true\nsmall is true\n", 12));
}

// The @ numbers become the line numbers of the trace, and a jump is shown by the line of its
// target: label yes stands before end @5, hence "Goto 5". The branch not taken, end @6, leaves no
// trace.
TEST(OutputBreaks, TraceOfTestAndAssign) {
  const std::string r =
      "file _parmf\nfile _varf\nvar I type=real\n"
      "main:\n"
      "    assign @3 I (const 1)\n"
      "    test @4 yes no (var I)\n"
      "yes:\n    end @5\n"
      "no:\n    end @6\n";
  RunResult out = run_zar(r, {"-d"});
  // With -d other text comes before the trace on standard error, so the comparison starts at the
  // column header. If the header is absent, find returns npos and substr throws std::out_of_range,
  // which also fails the test.
  const std::string trace = out.err.substr(out.err.find("Line\tInstr\tOperand\n"));
  EXPECT_EQ(trace,
            "Line\tInstr\tOperand\n"
            "3\tAssign\t0 = I\n"
            "\t\t\tPush constant = 1\n"
            "4\tTest\n"
            "\t\t\tPush variable: 0 I = 1\n"
            "\t\tTrue, Goto 5\n"
            "5\tEnd of code\n");
}

// S has no elem of its own and takes its elements from A. The two assigns to element 2 add 5 and 7
// to S[2] only, giving 12, and S[3] gets 1. Reading a flags=t sum clears that element, so the
// second read of S[2] prints 0.
TEST(OutputBreaks, ArrayOfSumsAddsOnlyTheAssignedElement) {
  const std::string r =
      "file _parmf\nfile _varf\n"
      "var A type=real elem=3 esize=8 len=24 flags=a\nvar S type=real total=A flags=t\n"
      "main:\n"
      "    assignel A (const 2) (const 5)\n"
      "    assignel A (const 3) (const 1)\n"
      "    assignel A (const 2) (const 7)\n"
      "    print value (elem S (const 1))\n    print value (str \" \")\n"
      "    print value (elem S (const 2))\n    print value (str \" \")\n"
      "    print value (elem S (const 3))\n    print value (str \" \")\n"
      "    print value (elem S (const 2))\n    print nl\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l8"});
  EXPECT_EQ(out.out, body_page("0 12 1 0\n", 8));
  EXPECT_EQ(out.err, "");
}

// The assign is refused with a warning and the run goes on with the next statement, so "after" is
// still printed and the exit status stays 0.
TEST(OutputBreaks, WholeArrayAssignmentStoresNothing) {
  const std::string r =
      "file _parmf\nfile _varf\n"
      "var A type=real elem=3 flags=a\n"
      "main:\n"
      "    assign A (const 2)\n"
      "    print value (str \"after\")\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l6"});
  EXPECT_EQ(out.err, "zar: can't assign to entire array `A'\n");
  EXPECT_EQ(out.out, lines(3) + "after\n" + lines(2));
  EXPECT_EQ(out.status, 0);
}

// T asks for element 5 of A, which has 3. This is fatal before the first statement of main, so
// standard output stays empty, without even a top margin. The expected message has no line end,
// unlike the warnings in the other tests.
TEST(OutputBreaks, InvalidTotalSubscriptStopsTheRunAfterSetUp) {
  const std::string r =
      "file _parmf\nfile _varf\n"
      "var A type=real elem=3 flags=a\nvar T type=real total=A sub=5 flags=t\n"
      "main:\n    print value (str \"never\")\n    end\n";
  RunResult out = run_zar(r, {});
  EXPECT_EQ(out.err, "zar: invalid TOTAL subscript");
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.status, 1);
}

TEST(OutputBreaks, TotalsThatSumThemselvesEnd) {
  // A damaged report: T sums itself, U and V sum each other. Totals of
  // totals nest no deeper than the variable table is long, so the additions
  // end instead of recursing forever; the sums they leave mean nothing.
  const std::string r =
      "file _parmf\nfile _varf\n"
      "var T type=real total=T flags=r\nvar U type=real total=V flags=r\nvar V type=real total=U flags=r\n"
      "main:\n"
      "    assign T (const 2)\n    print value (var T)\n    print nl\n"
      "    assign U (const 1)\n    print value (var V)\n    print nl\n"
      "    end\n";
  // The sums printed here depend on where the nesting is cut off, so a different limit would
  // change them. Exit status 0 shows that the run reached its end and was not stopped by a signal
  // or a fatal error.
  RunResult out = run_zar(r, {"-l6"});
  EXPECT_EQ(out.out, lines(3) + "32\n6\n\n");
  EXPECT_EQ(out.status, 0);
}

// The variables are read in the middle of a line. After "abc" the next column is 4, since columns
// count from 1; the line is 4, below the three top margin lines; the page is 1. An assign to $page
// takes effect at once, so the next read gives 7.
TEST(OutputBreaks, SpecialVariablesFollowThePage) {
  const std::string r =
      "file _parmf\nvar $page type=integer\nvar $line type=integer\nvar $column type=integer\n"
      "file _varf\n"
      "main:\n"
      "    print value (str \"abc\")\n"
      "    print value (var $column)\n    print value (str \" \")\n    print value (var $line)\n"
      "    print value (str \" \")\n    print value (var $page)\n    print nl\n"
      "    assign $page (const 7)\n"
      "    print value (var $page)\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l8"});
  EXPECT_EQ(out.out, body_page("abc4 4 1\n7\n", 8));
}

}  // namespace
}  // namespace output_e2e

namespace output_e2e {
namespace {

// Cuts off what -d writes before the trace. The header can occur again when blocks run at the end
// of the report; find stops at the first one, so the later part is kept. Call it only for runs
// with -d: without a header substr throws.
std::string trace_of(const RunResult& r) { return r.err.substr(r.err.find("Line\tInstr\tOperand\n")); }

TEST(OutputStatements, TraceOfSetSkipAndBreakAt) {
  const std::string r =
      "file _parmf\nfile _varf\nvar X type=real\n"
      "main:\n"
      "    set @2 pagelength (const 30)\n"
      "    set @3 3 (const 1)\n"
      "    skip @4 (const 5)\n"
      "    break @5 a1 start page\n    return @6\n"
      "a1:\n"
      "    break @7 a2 end fields var X elem X (const 2)\n    return @8\n"
      "a2:\n"
      "    break @9 a3 7 report\n    return @10\n"
      "a3:\n"
      "    end @11\n";
  RunResult out = run_zar(r, {"-d", "-P0"});
  EXPECT_EQ(trace_of(out),
            "Line\tInstr\tOperand\n"
            "2\tSET\tPagelength\n\t\t\tPush constant = 30\n"
            "3\tSET\tBad argument= 3\t\t\tPush constant = 1\n"
            "4\tSKIP\tto line\n\t\t\tPush constant = 5\n"
            "5\tBreak AT Start of Page\n\t\tSkip to 7\n"
            "7\tBreak AT End of \n\t\t\tX\n\t\t\tX\n\t\t\tSubscript is:\n\t\t\tPush constant = 2\n\n"
            "\t\tSkip to 9\n"
            "9\tBreak AT Bad when argument = 7\nReport\n\t\tSkip to 11\n"
            "11\tEnd of code\n"
            // A bad when records a report block as End of Report, which the
            // end of the report runs.
            "Line\tInstr\tOperand\n10\tRETURN\n");
}

TEST(OutputStatements, TraceOfCheck) {
  const std::string r =
      "file _parmf\nfile _varf\nfile D path=\"$TMPDIR/d\"\nvar F type=integer\n"
      "main:\n"
      "    check @2 D 0 0 a1 start fields var F\n    return @3\n"
      "a1:\n"
      "    end @4\n";
  // prepare is a plain function pointer, so this lambda can't capture anything and gets the
  // directory as its argument. It runs before zar starts, so the file named by $TMPDIR/d exists by
  // the time the report refers to it.
  RunResult out = run_zar(r, {"-d", "-P0"}, {}, "", [](const std::string& dir) {
    EXPECT_EQ(make_data_file_in(dir, "d", "field F integer\n"), "");
  });
  EXPECT_EQ(trace_of(out),
            "Line\tInstr\tOperand\n"
            "2\tCHECK\tFile: D\n\tBreak AT Start of \n\t\t\tF\n\t\tSkip to 4\n"
            "4\tEnd of code\n");
  EXPECT_EQ(out.status, 0);
}

// The watched subscript may be an expression: 1 + 1 selects element 2, the same one the start
// block names directly. Only a change of A[2] counts. The first "x" has no old value to close, the
// repeated "x" is no change, and "yy" runs the end block with "x" and then the start block.
TEST(OutputStatements, BreakOnAnArrayElement) {
  const std::string r =
      "file _parmf\nfile _varf\nvar A type=string elem=3 flags=a\n"
      "main:\n"
      "    break a1 end fields elem A (const 1 const 1 add)\n"
      "    print value (str \"end of \")\n    print value (elem A (const 2))\n    print nl\n    return\n"
      "a1:\n"
      "    break a2 start fields elem A (const 2)\n"
      "    print value (str \"start of \")\n    print value (elem A (const 2))\n    print nl\n    return\n"
      "a2:\n"
      "    assignel A (const 2) (str \"x\")\n"
      "    assignel A (const 1) (str \"other\")\n"  // another element: no change of A[2]
      "    assignel A (const 2) (str \"x\")\n"
      "    assignel A (const 2) (str \"yy\")\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l10"});
  EXPECT_EQ(out.out, lines(3) + "start of x\nend of x\nstart of yy\n" + lines(4));
  EXPECT_EQ(out.err, "");
}

TEST(OutputStatements, SetTraceSwitchesTracingOnAndOff) {
  const std::string r =
      "file _parmf\nfile _varf\n"
      "main:\n"
      "    set @2 trace (const 1)\n"
      "    print @3 nl\n"
      "    set @4 trace (const 0)\n"
      "    print @5 nl\n"
      "    end @6\n";
  RunResult out = run_zar(r, {"-P0"});
  // The value is stored after its expression ran untraced.
  EXPECT_EQ(out.err, "3\tPRINT\tNL\n4\tSET\tTrace\n\t\t\tPush constant = 0\n");
}

// There is one report heading, and a later start report block takes the place of an earlier one.
// The heading waits for the report's first output, so the block registered last still comes in
// time and "first" is never printed.
TEST(OutputStatements, ReportHeadingAndFootingBlocks) {
  const std::string r =
      "file _parmf\nfile _varf\n"
      "main:\n"
      "    break a1 start report\n    print value (str \"first\")\n    print nl\n    return\n"
      "a1:\n"
      "    break a2 end report\n    print value (str \"last\")\n    print nl\n    return\n"
      "a2:\n"
      "    break a3 start report\n    print value (str \"replaced\")\n    print nl\n    return\n"
      "a3:\n"
      "    print value (str \"body\")\n    print nl\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l10"});
  EXPECT_EQ(out.out, lines(3) + "replaced\nbody\nlast\n" + lines(4));
}

// V is declared real but takes a text and then a number again, each time printing the value stored
// last. In A, element 1 gets a longer text over a shorter one, and element 2 must come out
// unharmed: "three" followed by "two".
TEST(OutputStatements, AssignmentOwnsItsTexts) {
  const std::string r =
      "file _parmf\nfile _varf\nvar V type=real\nvar A type=string elem=2 flags=a\n"
      "main:\n"
      "    assign V (const 5)\n    print value (var V)\n    print nl\n"
      "    assign V (str \"abc\")\n    print value (var V)\n    print nl\n"
      "    assign V (const 7)\n    print value (var V)\n    print nl\n"
      "    assignel A (const 1) (str \"one\")\n"
      "    assignel A (const 1) (str \"three\")\n"
      "    assignel A (const 2) (str \"two\")\n"
      "    print value (elem A (const 1))\n    print value (elem A (const 2))\n    print nl\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l10"});
  EXPECT_EQ(out.out, lines(3) + "5\nabc\n7\nthreetwo\n" + lines(3));
  EXPECT_EQ(out.err, "");
}

// No value for $NAME is given to the run, so it reads as 0 although its type is string, and the
// run goes on after the warning. Once assigned, it reads like any other variable, and the warning
// is not repeated.
TEST(OutputStatements, AssignToAParameterSetsIt) {
  const std::string r =
      "file _parmf\nvar $NAME type=string\nfile _varf\n"
      "main:\n"
      "    print value (var $NAME)\n    print nl\n"
      "    assign $NAME (str \"changed\")\n"
      "    print value (var $NAME)\n    print nl\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l8"});
  EXPECT_EQ(out.err, "zar: unknown parameter: $NAME\n");
  EXPECT_EQ(out.out, lines(3) + "0\nchanged\n" + lines(3));
}

}  // namespace
}  // namespace output_e2e

namespace output_e2e {
namespace {

// The footing reads each total twice. The first read of T gives 1 + 2 + 3 = 6 and clears it, so
// the second gives 0; R gives 6 both times. A footing that needs a flags=t total in two places
// therefore can't simply read it twice.
TEST(OutputTotals, ResetTotalIsZeroWhenReadAgainAndRunningTotalKeepsItsSum) {
  const std::string r =
      "file _parmf\nfile _varf\n"
      "var G type=string\nvar N type=integer\n"
      "var T type=real total=N flags=t\nvar R type=real total=N flags=r\n"
      "main:\n"
      "    break a1 end fields var G\n"
      "    print value (var T)\n    print value (str \" \")\n    print value (var T)\n"
      "    print value (str \" \")\n    print value (var R)\n    print value (str \" \")\n"
      "    print value (var R)\n    print nl\n    return\n"
      "a1:\n"
      "    assign G (str \"A\")\n"
      "    assign N (const 1)\n    assign N (const 2)\n    assign N (const 3)\n"
      "    assign G (str \"B\")\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l8"});
  EXPECT_EQ(out.out, lines(3) + "6 0 6 6\n" + lines(4));
  EXPECT_EQ(out.err, "");
}

// S is declared as a single real, yet takes the type, element count and element size of M. The
// table that -d writes shows this as flags ra, money, 12 and 8. As money the sums print with two
// decimals: 4 + 1.25 gives 5.25, and the untouched element 2 gives 0.00.
TEST(OutputTotals, TotalOfAMoneyArrayIsAnArrayOfMoneySums) {
  const std::string r =
      "file _parmf\nfile _varf\n"
      "var M type=money elem=12 esize=8 len=96 flags=a\nvar S type=real total=M flags=r\n"
      "main:\n"
      "    assignel M (const 1) (const 2.5)\n"
      "    assignel M (const 12) (const 4)\n"
      "    assignel M (const 12) (const 1.25)\n"
      "    print value (elem S (const 1))\n    print value (str \" \")\n"
      "    print value (elem S (const 2))\n    print value (str \" \")\n"
      "    print value (elem S (const 12))\n    print nl\n"
      "    end\n";
  RunResult out = run_zar(r, {"-l8", "-d"});
  EXPECT_EQ(out.out, lines(3) + "2.50 0.00 5.25\n" + lines(4));
  EXPECT_NE(out.err.find("  1\tS                -1\tra\tmoney\t12\t 8"), std::string::npos) << out.err;
}

}  // namespace
}  // namespace output_e2e
