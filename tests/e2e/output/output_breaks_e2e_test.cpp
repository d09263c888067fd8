// Control breaks on report variables, totals and Test end to end: the whole
// output of reports that assign, total and loop.
#include <gtest/gtest.h>

#include "e2e_run.h"

namespace output_e2e {
namespace {

std::string body_page(const std::string& body, int page_length) {
  int body_lines = 0;
  for (char c : body) body_lines += c == '\n';
  return lines(3) + body + lines(page_length - 3 - body_lines);
}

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

TEST(OutputBreaks, TraceOfTestAndAssign) {
  const std::string r =
      "file _parmf\nfile _varf\nvar I type=real\n"
      "main:\n"
      "    assign @3 I (const 1)\n"
      "    test @4 yes no (var I)\n"
      "yes:\n    end @5\n"
      "no:\n    end @6\n";
  RunResult out = run_zar(r, {"-d"});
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
