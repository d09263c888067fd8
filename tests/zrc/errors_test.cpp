// Compile errors and warnings as a table of (source, message): each error is
// reported at its line and column, zrc exits with status 1 and writes no
// compiled report; warnings leave the report compiled.
#include <gtest/gtest.h>

#include "zrc_harness.h"

namespace {

// A stock file with a primary key, an array and a sub-field, and a notes
// file without a key.
const char kStockSchema[] = R"(file stock
access indexed
field code    char 6
field group   char 2 sub
field qty     integer
field price   money
field sales   money[3]
key code
)";
// Having no key makes notes the file for the failed lookup notes[1].text, and a second FILE line
// over it makes the plain name text ambiguous.
const char kNotesSchema[] = R"(file notes
field line long
field text string 40
)";

// One faulty report and the message it must cause. A source may cause further messages, since the
// test only looks for this one among them.
struct ErrorCase {
  const char* source;
  const char* message;  // "LINE:COLUMN: error: ..." as printed after "r.zr:"
};

// Columns count from 1 and point at the offending word: in "FILE stock FIELDS code, qtty" the name
// qtty starts at column 25. Something missing at the end of a line is placed one past its last
// character, so "IF x > 1" gives 2:9. An unclosed block is reported at the end of the file, on the
// line after the last, and so is the open parenthesis of "PRINT (1 + 2", as 2:1. A hint such as
// "did you mean qty?" comes only with a close name: qtty gets one, colour does not.
const ErrorCase kErrors[] = {
    {"PRINT amout\n", "1:7: error: unknown name `amout' (declare variables with VAR)"},
    {"FILE stock FIELDS code, qtty\n",
     "1:25: error: field `qtty' is not in the dictionary of stock (stock.d) (did you mean qty?)"},
    {"FILE stock\nPRINT stock.colour\n", "2:13: error: field `colour' is not in the dictionary of stock (stock.d)"},
    {"FILE nothing\n", "1:6: error: cannot read the dictionary of `nothing' (nothing): can't open `nothing' [No such file or directory]"},
    {"FILE stock FIELDS code\nPRINT qty\n", "2:7: error: field `qty' of stock is not among the FIELDS its FILE line names"},
    {"FILE stock\nFILE notes FIELDS text\nFILE n2 \"notes\" FIELDS text\nPRINT text\n",
     "4:7: error: `text' is a field of notes and n2; write file.text, as in notes.text"},
    {"FILE stock\nPRINT sales\n", "2:7: error: `sales' is an array of 3; name one element, as in sales[1]"},
    {"FILE stock\nPRINT qty[1]\n", "2:7: error: `qty' is not an array; name it without a subscript"},
    {"FILE stock\nPRINT sales[4]\n", "2:13: error: subscript 4 is outside sales[1..3]"},
    {"FILE notes\nPRINT notes[1].text\n", "2:7: error: notes has no primary key to look records up by (notes.d)"},
    {"FILE stock\nUPDATE stock\n", "2:8: error: `stock' is only read; declare it FILE stock ... FOR UPDATE to change it"},
    {"FILE stock\nFOR EACH stock ORDER BY sales\nEND\n",
     "2:25: error: `sales' is an array; sort by one element, as in sales[1]"},
    {"FILE stock\nVAR x\nFOR EACH stock ORDER BY x\nEND\n",
     "3:25: error: records are sorted by fields of the file read, not by `x'"},
    {"FILE stock\nFOR EACH stock\n  FOR EACH stock\n  END\nEND\n",
     "3:12: error: a FOR EACH over stock is already running here; one file is read by one loop at a time"},
    {"VAR x\nTOTAL t = SUM(x)\nt = 1\nPRINT t\n", "3:1: error: `t' is a total: it sums by itself and is not assigned"},
    {"FILE stock\nTOTAL t = SUM(sales[5])\nPRINT t\n",
     "2:21: error: a total sums one element given by a number from 1 to 3, as in SUM(sales[1])"},
    {"TOTAL a = SUM(b)\nTOTAL b = SUM(a)\nPRINT a, b\n", "1:7: error: the total `a' sums itself through other totals"},
    {"VAR x\nVAR x\n", "2:5: error: `x' is already declared on line 1"},
    {"FILE stock\nVAR qty\n", "2:5: error: `qty' is already a field of stock"},
    {"VAR averyveryverylongname\n", "1:5: error: the variable name `averyveryverylongname' is longer than 15 characters"},
    {"CALL nowhere\n", "1:6: error: no PROCEDURE named `nowhere' is declared"},
    {"VAR x\nIF x > 1\n  PRINT x\nEND\n", "2:9: error: expected `THEN' after the IF condition, found the end of the line"},
    {"VAR x\nWHILE x < 3\n  x = x + 1\n", "4:1: error: expected END to close the WHILE of line 2, found the end of the file"},
    {"VAR x\nWHILE x < 3\n  x = x + 1\nEND IF\n", "4:5: error: this END closes the WHILE of line 2, not `IF'"},
    {"END\n", "1:1: error: `END' without an open block to close"},
    {"PRINT \"a\" \"b\"\n",
     "1:11: error: expected the end of the line after the PRINT items (separate them with `,'), found a string"},
    {"PRINT \"open\n", "1:7: error: this string has no closing `\"' on its line"},
    {"PRINT 1 +\n", "1:10: error: expected a value, found the end of the line"},
    {"PRINT (1 + 2\n", "2:1: error: expected `)' to close the `(', found the end of the file"},
    {"VAR x\nx == 1\n", "2:3: error: expected `=' to assign (`==' compares)"},
    {"SET SPEED = 3\n", "1:5: error: expected a setting after SET (PAGELENGTH PAGEWIDTH FIRSTLINE LASTLINE MAXPAGES SKIPPAGES TRACE NOOUTPUT), found `SPEED'"},
    {"PRINT SQRT(2)\n", "1:7: error: `SQRT' is not a function; the functions are DATE TIME YEAR MONTH DAY HOUR MINUTE SECOND ROUND EOF FULL ERROR"},
    {"PRINT DATE(1, 2)\n", "1:16: error: expected `,' between the 3 values of DATE, found `)'"},
    {"PRINT EOF(nofile)\n", "1:11: error: no FILE named `nofile' is declared"},
    {"PAGE HEADING\nEND\nPAGE HEADING\nEND\n", "3:1: error: the report has a second PAGE HEADING; it has one at most"},
    {"VAR x\nTOTAL t = SUM(x)\nHEADING OF t\nEND\nx = 1\n",
     "3:12: error: a HEADING OF watches fields and variables; `t' is a total"},
    {"FILE stock\nVAR x\nHEADING OF qty, x\nEND\nx = 1\nFOR EACH stock\nEND\n",
     "3:17: error: one HEADING OF or FOOTING OF watches the fields of one file, or variables; `x' is not of the same kind as the first"},
    {"SELECT FIRST stock ORDER BY code\n", "1:20: error: SELECT FIRST takes no ORDER BY: it makes one record current"},
    {"PRINT 12abc\n", "1:7: error: `12abc' is not a number; names start with a letter"},
    {"PRINT \"a\" @\n", "1:11: error: unexpected character `@'"},
    {"PRINT 1:5 USING \"#\"\n", "1:17: error: a value is printed either with a width (value:width) or USING a picture, not both"},
    {"PRINT $averyveryverylongname\n", "1:7: error: the parameter name `$averyveryverylongname' is longer than 15 characters"},
};

// The test names hold only an index, so printing the message is what tells a reader which row
// failed.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.message; }

class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

// Both schemas are made for every row, whether it uses them or not, so a source can name stock or
// notes freely and "FILE nothing" fails because that file alone does not exist.
TEST_P(CompileErrors, ReportedWithPlaceAndNoOutput) {
  ZarSandbox box;
  make_data_file(box, kStockSchema);
  make_data_file(box, kNotesSchema);
  RunResult r = run_zrc(box, GetParam().source);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The prefix "r.zr:" pins the start of the place, so 1:7 cannot match inside 11:7, and the
  // newline pins the end, so a message with an unexpected hint added does not pass.
  EXPECT_NE(r.err.find(std::string("r.zr:") + GetParam().message + "\n"), std::string::npos) << r.err;
  // The summary's error count is left out of the comparison, because a row may cause more than one
  // error.
  EXPECT_NE(r.err.find("; nothing written\n"), std::string::npos) << r.err;
  EXPECT_FALSE(box.exists("r.rpt"));
}

// Names follow the position in the table, so a row inserted in the middle renumbers all those
// after it; add new rows at the end to keep test filters valid.
INSTANTIATE_TEST_SUITE_P(Zrc, CompileErrors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return "Error" + std::to_string(info.index); });

// The whole message: the place, the line, the mark under the text, and
// every error of the run, each once, in the order of the source.
TEST(ZrcMessages, ManyErrorsInOneRunWithTheLineAndAMark) {
  ZarSandbox box;
  make_data_file(box, kStockSchema);
  RunResult r = run_zrc(box, "FILE stock\nPRINT qtty:5\n\tPRINT price USING\nPRINT nothing\n");
  EXPECT_EQ(r.status, 1);
  // The text is compared whole, so a repeated or reordered message fails too. The tab is copied
  // into the mark line, which keeps the mark under the right column at any tab width.
  EXPECT_EQ(r.err,
            "r.zr:2:7: error: unknown name `qtty' (did you mean qty?)\n"
            "    PRINT qtty:5\n"
            "          ^~~~\n"
            "r.zr:3:19: error: expected a value, found the end of the line\n"
            "    \tPRINT price USING\n"
            "    \t                 ^\n"
            "r.zr:4:7: error: unknown name `nothing' (declare variables with VAR)\n"
            "    PRINT nothing\n"
            "          ^~~~~~~\n"
            "zrc: 3 errors in r.zr; nothing written\n");
  EXPECT_FALSE(box.exists("r.rpt"));
}

// A report that must compile in spite of its message, which has the form "LINE:COLUMN: warning:
// ..." without the file name.
struct WarningCase {
  const char* source;
  const char* message;
};

const WarningCase kWarnings[] = {
    {"VAR x\nPRINT x\n", "1:5: warning: variable `x' is used but never set"},
    {"VAR x\n", "1:5: warning: variable `x' is never set or used"},
    {"VAR x\nTOTAL t = SUM(x)\nx = 1\n", "2:7: warning: total `t' is never printed or used"},
    {"FILE stock\nHEADING OF code\n  PRINT code\nEND\n",
     "2:12: warning: `code' is a field of stock, which the report never reads (no FOR EACH, OPEN, READ or SELECT FIRST of it)"},
    {"FILE stock FOR UPDATE\nFOR EACH stock\nEND\n",
     "1:6: warning: stock is declared FOR UPDATE but never changed; it stays locked while the report runs"},
    {"FILE stock FOR UPDATE\nFOR EACH stock\n  sales[1] = 0\n  UPDATE stock\nEND\n",
     "3:3: warning: INSERT and UPDATE do not write array fields: this changes `sales' only for what the report reads and prints"},
    {"PRINT 1\nSTOP\nPRINT 2\n", "3:1: warning: this statement is never run: it follows STOP"},
    {"PROCEDURE p\n  RETURN\n  PRINT 1\nEND\nCALL p\n", "3:3: warning: this statement is never run: it follows RETURN"},
    {"PROCEDURE lonely\nEND\n", "1:11: warning: procedure `lonely' is never called"},
    {"FILE stock\nTOTAL t = SUM(code)\nPRINT t\n",
     "2:15: warning: `code' holds char values; summing them adds their numbers"},
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.message; }

class CompileWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(CompileWarnings, ReportedAndTheReportIsWritten) {
  ZarSandbox box;
  // No row names notes, so only stock is made; a new row that reads notes needs its schema here as
  // well.
  make_data_file(box, kStockSchema);
  RunResult r = run_zrc(box, GetParam().source);
  EXPECT_EQ(r.status, 0) << r.err;
  // Searched for rather than compared whole, so a row may cause other warnings besides its own.
  EXPECT_NE(r.err.find(std::string("r.zr:") + GetParam().message + "\n"), std::string::npos) << r.err;
  // With status 0 this is what sets a warning apart from an error, after which r.rpt must not
  // exist.
  EXPECT_TRUE(box.exists("r.rpt"));
}

INSTANTIATE_TEST_SUITE_P(Zrc, CompileWarnings, ::testing::ValuesIn(kWarnings),
                         [](const auto& info) { return "Warning" + std::to_string(info.index); });

}  // namespace
