// Each construct of the report language compiled by zrc and run by zar on
// 20-line pages (-t1 -b20 -l20), its whole output compared. Every case also
// checks that zasm of zrc -S assembles to the same compiled report.
#include <gtest/gtest.h>

#include "zrc_harness.h"

namespace {

// Turns a table of small reports into one test per row: the row's source goes through
// compile_and_run in a fresh sandbox, then the exit status, the error text and the printed page
// are checked in turn. Reports that do not fit this pattern have tests of their own further down,
// since they need an environment variable, page settings made by the report itself, or the trace
// that -d writes to the error stream.
struct Case {
  // Becomes the last part of the gtest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* source;
  const char* body;  // the page before its padding to 20 lines
};

// 2 ^ 3 ^ 2 groups from the right, 2 ^ 9 = 512, and -2 ** 2 negates after raising, giving -4.
// Assigning a variable feeds its totals, so amount 10 and then 5 make the subtotal 15.00 when
// group turns to B, after which that total restarts. A footing still sees the old value, hence
// "end a x" when a becomes z. TotalOfATotal expects 6 because tt adds 1 + 2 + 3, not the
// successive sums 1 + 3 + 6.
const Case kCases[] = {
    {"PrintWidthsPrecisionsTabs", R"(VAR s STRING, n INTEGER, r REAL
s = "abc"
n = 42
r = 3.14159
PRINT "[", s:6, "][", s:-6, "][", n:5, "][", n:-5, "]"
PRINT "[", "abcdef":3, "][", "abcdef":3:2, "][", r:8:2, "][", r::3, "]"
PRINT "x", TAB(10), "y", TAB(+3), "z"
PRINT "one";
PRINT " two", NL, "three"
PRINT 1234567 USING "#,###,##0", "|"
PRINT
PRINT "end"
)",
     "[abc   ][   abc][   42][42   ]\n"
     "[abcdef][ab ][    3.14][3.142]\n"
     "x        y   z\n"
     "one two\n"
     "three\n"
     "1,234,567|\n"
     "\n"
     "end\n"},
    {"ExpressionsPrecedenceAndBuilders", R"(VAR d DATE, t TIME
PRINT 2 + 3 * 4, " ", (2 + 3) * 4, " ", 2 ^ 3 ^ 2, " ", -2 ** 2, " ", 10 - 4 - 3
PRINT 7 % 3, " ", 7 MOD 4, " ", 7 DIV 2, " ", 7 / 2, " ", -(3 - 5)
PRINT 1 < 2, " ", 2 <= 1, " ", 3 > 2, " ", 3 >= 4, " ", 2 = 2, " ", 2 == 3, " ", 2 <> 3, " ", 2 != 2
PRINT 1 < 2 AND 2 < 3, " ", 1 > 2 OR 2 > 3, " ", NOT 1 > 2, " ", NOT (1 < 2 AND 3 < 2) OR FALSE
PRINT "smith" = "SM*", " ", "jones" = "SM*", " ", TRUE, " ", FALSE
d = DATE(12, 25, 2026)
PRINT d, " ", YEAR(d), "-", MONTH(d), "-", DAY(d), " ", DATE(2, 30, 1990) = 0
t = TIME(13, 45, 30)
PRINT t, " ", HOUR(t), ":", MINUTE(t), ":", SECOND(t), " ", TIME(24, 0, 0) = 0
PRINT ROUND(2.5), " ", ROUND(-2.5), " ", ROUND(2.4)
)",
     "14 20 512 -4 3\n"
     "1 3 3 3.5 2\n"
     "yes no yes no yes no yes no\n"
     "1 0 1 1\n"
     "yes no yes no\n"
     "12/25/2026 2026-12-25 yes\n"
     "13:45:30 13:45:30 yes\n"
     "3 -3 2\n"},
    {"IfElseWhileProceduresReturnStop", R"(VAR i INTEGER, kind STRING
i = 1
WHILE i <= 5
  IF i = 1 THEN
    kind = "one"
  ELSE IF i % 2 = 0 THEN
    kind = "even"
  ELSE IF i = 5 THEN
    kind = "five"
  ELSE
    kind = "odd"
  END IF
  CALL show
  i = i + 1
END WHILE
CALL early
PRINT "after"
IF TRUE THEN
  STOP
END
PRINT "never"

PROCEDURE show
  PRINT i, " ", kind
END

PROCEDURE early
  IF i > 3 THEN
    PRINT "leaving early"
    RETURN
  END
  PRINT "not printed"
END
)",
     "1 one\n2 even\n3 odd\n4 even\n5 five\nleaving early\nafter\n"},
    {"TotalsResetRunningAndBreaksOnVariables", R"(VAR group STRING, amount MONEY, n INTEGER
TOTAL sub = SUM(amount)
TOTAL all = RUNNING SUM(amount)
TOTAL count = SUM(n)

HEADING OF group
  PRINT "group ", group
END
FOOTING OF group
  PRINT "  subtotal ", sub:8:2, " of ", count, " so far ", all:8:2
END
REPORT FOOTING
  PRINT "total ", all:8:2, " after reset ", sub
END

n = 1
amount = 10
group = "A"
amount = 5
group = "B"
amount = 7
amount = 3
group = "C"
amount = 1
group = ""
)",
     "group A\n"
     "  subtotal    15.00 of 1 so far    15.00\n"
     "group B\n"
     "  subtotal    10.00 of 0 so far    25.00\n"
     "group C\n"
     "  subtotal     1.00 of 0 so far    26.00\n"
     "group \n"
     "total    26.00 after reset 0.00\n"},
    {"TotalOfATotal", R"(VAR x REAL
TOTAL t = RUNNING SUM(x)
TOTAL tt = RUNNING SUM(t)
x = 1
x = 2
x = 3
PRINT t, " ", tt
)",
     "6 6\n"},
    {"NestedFootingsRunInnermostFirst", R"(VAR a STRING, b STRING
FOOTING OF a
  PRINT "end a ", a
END
FOOTING OF a, b
  PRINT "end a,b ", b
END
a = "x"
b = "y"
a = "z"
)",
     "end a,b \n"
     "end a,b y\n"
     "end a x\n"},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case; without
// it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Constructs : public ::testing::TestWithParam<Case> {};

TEST_P(Constructs, CompileAndRun) {
  ZarSandbox box;
  RunResult r = compile_and_run(box, GetParam().source, {"-t1", "-b20", "-l20"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The 20 must agree with -b20 and -l20 above, or the padding will not match.
  EXPECT_EQ(r.out, page(GetParam().body, 20));
}

INSTANTIATE_TEST_SUITE_P(Zrc, Constructs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Page headings and footings, the report heading, SET, SKIP, NEWPAGE, a
// parameter from the environment and the special variables.
TEST(ZrcPages, HeadingsFootingsSettingsAndParameters) {
  ZarSandbox box;
  box.set_env("WHO", "Ann");
  RunResult r = compile_and_run(box, R"(VAR i INTEGER
REPORT HEADING
  PRINT "Report for ", $WHO, " ", $TRUE, "/", $FALSE
END
PAGE HEADING
  PRINT "-- page ", $page, " --"
END
PAGE FOOTING
  PRINT "-- end of page ", $page, " line ", $line, " --"
END
SET PAGELENGTH = 10
SET LASTLINE = 8
SET FIRSTLINE = 2
i = 1
WHILE i <= 7
  PRINT "line ", i, " at ", $line
  i = i + 1
END
NEWPAGE
PRINT "after newpage"
SKIP 2 LINES
PRINT "skipped two"
SKIP TO LINE 7
PRINT "on line ", $line
)");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "\n-- page 1 --\nReport for Ann yes/no\nline 1 at 4\nline 2 at 5\nline 3 at 6\nline 4 at 7\n"
            "line 5 at 8\n-- end of page 1 line 9 --\n\n"
            "\n-- page 2 --\nline 6 at 3\nline 7 at 4\n\n\n\n\n-- end of page 2 line 9 --\n\n"
            "\n-- page 3 --\nafter newpage\n\n\nskipped two\non line 7\n\n-- end of page 3 line 9 --\n\n");
}

// zar -d shows the report's own line numbers.
TEST(ZrcTrace, ShowsTheSourceLines) {
  ZarSandbox box;
  RunResult r = compile_and_run(box, "VAR x\n\nx = 1\n\nIF x = 1 THEN\n  PRINT \"one\"\nEND\n", {"-d"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("\n3\tAssign\t0 = x\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n5\tTest\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n6\tPRINT\tvalue\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n8\tEnd of code\n"), std::string::npos) << r.err;
}

}  // namespace
