// PRINT items whose operands are lone variables, strings and numbers take a
// quick way past the evaluator. Each report here is run twice: once with
// its items in that plain form and once with every length, precision and
// format written as an expression (a sum, or a variable), which sends the
// same items the evaluator's way. Both runs must write the same bytes, on
// pages short and narrow enough that lines wrap and pages end mid-record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_run.h"
#include "support/zar_run.h"

namespace output_e2e {
namespace {

// The report's variables, one of each type, and two for the formats.
const char kHeader[] = R"(file _parmf
var $line type=integer len=2
var $column type=integer len=2
file _varf
var c type=char len=12 esize=12
var s type=string len=40 esize=40
var i type=integer len=2 esize=2
var l type=long len=4 esize=4
var r type=real len=8 esize=8
var m type=money len=8 esize=8
var d type=date len=4 esize=4
var b type=boolean len=2 esize=2
var t type=time len=4 esize=4
var none
var big type=char len=1100 esize=1100
var pic type=string len=40 esize=40
var n type=integer len=2 esize=2
main:
)";

// One row of values: an assignment per variable.
struct Row {
  std::string c, s, i, l, r, m, d, b, t;
};

std::string date(int month, int day, int year) {
  return "const " + std::to_string(month) + " const " + std::to_string(day) + " const " + std::to_string(year) +
         " date";
}

const std::vector<Row>& rows() {
  static const std::vector<Row> kRows = {
      {"str \"\"", "str \"\"", "const 0", "const 0", "const 0", "const 0", "const 0", "const 1 const 2 eq",
       "const 0 const 0 const 0 time"},
      {"str \"abc\"", "str \"x\"", "const 1", "const 1", "const 3.14159", "const 12.34", date(1, 1, 1900),
       "const 1 const 1 eq", "const 23 const 59 const 59 time"},
      {"str \"abc   def   \"", "str \"a longer string that fills up the forty\"", "const -1", "const -1",
       "const -2.5", "const -12.34", date(12, 31, 1999), "const 1 const 1 eq", "const 13 const 30 const 5 time"},
      {"str \"exactly12chr\"", "str \"  lead and trail  \"", "const 32767", "const 2147483647", "const 1e10",
       "const 99999999.99", date(2, 29, 2000), "const 0", "const 1 const 2 const 3 time"},
      {"str \"longer than twelve chars\"", "str \"end\"", "const -32768", "const -2147483648",
       "const 123456789012.345", "const 1e12", date(3, 15, 2100), "const 1", "const 0 const 0 const 1 time"},
      {"str \"  lead\"", "str \"mid dle\"", "const 99", "const -99999", "const -0.004", "const -0.005",
       date(1, 1, 1), "const 0", "const 12 const 0 const 0 time"},
      {"str \"\\\\slash\"", "str \"9\"", "const 7", "const 100000", "const 0.5", "const 1e15", date(7, 4, 9999),
       "const 1", "const 9 const 9 const 9 time"},
  };
  return kRows;
}

const char* const kVars[] = {"c", "s", "i", "l", "r", "m", "d", "b", "t", "none", "big"};
const int kWidths[] = {0, 1, 5, -5, 14, -14, 22, 300, -300};
const int kLengthPrecisions[][2] = {{8, 2}, {-8, 0}, {3, -1}, {15, 4}, {0, 1}};
const int kPrecisions[] = {0, 1, 2, 5, -1};
const char* const kPictures[] = {"-##########0.00", "#######0", "-#############0.00", "$#,##0.00-", "###", "##.##",
                                 "-##,###,###,##0", "0000", "mm/dd/yyyy", "dd mmm yyyy", "dddd d mmmm yy", "yy",
                                 "hh:mm:ss", "", "#,##0.00;(#,##0.00);nil", "-#0.00;;zero", "-,,#,0.000#", "##0.0005",
                                 "yyyy-mm-dd", "d/m/yyyy;x", "mm\\\\/dd", "-###,###,###,##0.00", "0.0"};

// A number operand: as it is, or (general) as a sum that the quick way
// does not take.
std::string number(int n, bool general) {
  const std::string k = "const " + std::to_string(n);
  return general ? k + " const 0 add" : k;
}

// The items that print operand x: every kind with every length, precision
// and picture of the tables.
std::string items_of(const std::string& x, bool general) {
  std::string out;
  auto item = [&](const std::string& text) { out += "    print " + text + "\n"; };
  item(general ? "len (" + x + ") (" + number(0, true) + ")" : "value (" + x + ")");
  for (int w : kWidths) item("len (" + x + ") (" + number(w, general) + ")");
  for (const auto& lp : kLengthPrecisions)
    item("lenprec (" + x + ") (" + number(lp[0], general) + ") (" + number(lp[1], general) + ")");
  for (int p : kPrecisions) item("prec (" + x + ") (" + number(p, general) + ")");
  for (const char* pic : kPictures) {
    if (general) {
      out += "    assign pic (str \"" + std::string(pic) + "\")\n";
      item("using (" + x + ") (var pic)");
    } else {
      item("using (" + x + ") (str \"" + pic + "\")");
    }
  }
  item("nl");
  return out;
}

// The report of one row of values (or, for row -1, of lone strings and
// numbers): one report each keeps the code within its limit.
std::string report(int row_index, bool general) {
  std::string text = kHeader;
  if (row_index >= 0) {
    const Row& row = rows()[static_cast<size_t>(row_index)];
    const std::pair<const char*, const std::string*> assigns[] = {
        {"c", &row.c}, {"s", &row.s}, {"i", &row.i}, {"l", &row.l}, {"r", &row.r},
        {"m", &row.m}, {"d", &row.d}, {"b", &row.b}, {"t", &row.t}};
    for (const auto& [name, value] : assigns) text += "    assign " + std::string(name) + " (" + *value + ")\n";
    text += "    assign big (var c)\n";
    for (const char* v : kVars) text += items_of(std::string("var ") + v, general);
  } else {
    for (const char* x : {"str \"\"", "str \"abc\"", "str \"with  blanks  \"", "str \"tab\\there\"",
                          "str \"two\\nlines\"", "const 0", "const -12.5", "const 1e300", "const 0.125"})
      text += items_of(x, general);
  }
  // $column and $line, kept by the page, read back in the middle of a line.
  text += "    print value (str \"col\")\n    print len (var $column) (const 4)\n";
  text += "    print len (var $line) (const -4)\n    print nl\n";
  text += "    end\n";
  return text;
}

TEST(OutputPlainItems, QuickWayWritesWhatTheEvaluatorWrites) {
  const std::vector<std::vector<std::string>> layouts = {{"-l7", "-w40"},  {"-l12", "-w17"},
                                                         {"-l0", "-w300"}, {"-l9", "-w1"},
                                                         {"-l20", "-w80", "-S1", "-P3"}, {"-l8", "-t2", "-b5", "-w30"}};
  for (int row = -1; row < static_cast<int>(rows().size()); ++row) {
    const std::string plain = report(row, false), general = report(row, true);
    for (size_t l = 0; l < layouts.size() + 2; ++l) {
      // The first two layouts again with the other built-in country.
      const auto& options = layouts[l < layouts.size() ? l : l - layouts.size()];
      const std::string country = l < layouts.size() ? "" : "39";
      std::string shown = "row " + std::to_string(row) + ":";
      for (const std::string& o : options) shown += " " + o;
      shown += " country " + country;
      const RunResult a = run_zar(plain, options, {}, "", nullptr, country);
      const RunResult b = run_zar(general, options, {}, "", nullptr, country);
      EXPECT_GT(a.out.size(), 100u) << shown;
      EXPECT_EQ(a.out, b.out) << shown;
      EXPECT_EQ(a.err, b.err) << shown;
      EXPECT_EQ(a.status, b.status) << shown;
    }
  }
}

// A char variable wider than ScratchText could hold: the same text either
// way.
TEST(OutputPlainItems, WideCharVariableBothWays) {
  const std::string body = "    assign big (str \"wide\")\n    print len (var big) (";
  const std::string tail = ")\n    print value (str \"|\")\n    print nl\n    end\n";
  const RunResult a = run_zar(std::string(kHeader) + body + "const 6" + tail, {"-l0"});
  const RunResult b = run_zar(std::string(kHeader) + body + "const 6 const 0 add" + tail, {"-l0"});
  EXPECT_EQ(a.out, "\n\n\nwide  |\n");
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  EXPECT_EQ(a.status, b.status);
}

// Fields of a data file: char fields (blank-padded in the record, read
// with their trailing blanks stripped), strings, numbers and dates, read
// record by record, each printed by every kind of item both ways.
TEST(OutputPlainItems, DataFileFieldsBothWays) {
  const std::string schema =
      "field code char 8\nfield note string 12\nfield qty integer\nfield amount money\nfield day date\n";
  const std::string csv =
      "code,note,qty,amount,day\n"
      ",,0,0,\n"
      "abc,x,1,12.34,01/15/90\n"
      "12345678,twelve chars,-32768,-99999999.99,12/31/99\n"
      "  lead,  lead,32767,0.01,02/29/96\n"
      "a b c,a b c,-1,-0.5,07/04/88\n";
  auto report = [&](bool general) {
    std::string r =
        "file _parmf\nfile data path=\"data\"\nvar code\nvar note\nvar qty\nvar amount\nvar day\n"
        "file _varf\nvar pic type=string len=40 esize=40\nmain:\n    open data\nnext:\n"
        "    test done line (eof data)\nline:\n";
    for (const char* v : {"code", "note", "qty", "amount", "day"}) r += items_of(std::string("var ") + v, general);
    r += "    read data\n    goto next\ndone:\n    end\n";
    return r;
  };
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-l0", "-w300"}, std::vector<std::string>{"-l10", "-w33"}}) {
    ZarSandbox box;
    box.make_data_file("data", schema, csv);
    box.assemble("plain.rpt", report(false));
    box.assemble("general.rpt", report(true));
    std::vector<std::string> a_args = options, b_args = options;
    a_args.push_back("plain.rpt");
    b_args.push_back("general.rpt");
    const auto a = box.run(a_args);
    const auto b = box.run(b_args);
    EXPECT_GT(a.out.size(), 1000u);
    EXPECT_EQ(a.out, b.out) << options[1];
    EXPECT_EQ(a.err, b.err);
    EXPECT_EQ(a.status, b.status);
  }
}

// Lines of plain items go out as one run; a heading or footing that a line
// wraps into, and that changes what the rest of the line prints, is seen
// by the rest of the line as it is when each item goes the general way.
TEST(OutputPlainItems, PageBlocksInTheMiddleOfALineBothWays) {
  auto report = [](bool general) {
    std::string r = std::string(kHeader) +
                    "    break after_heading start page\n"
                    "    assign c (str \"head\")\n"
                    "    assign i (var i const 1 add)\n"
                    "    print value (str \"H\")\n    print len (var i) (const 3)\n    print nl\n"
                    "    return\nafter_heading:\n"
                    "    break after_footing end page\n"
                    "    print value (str \"F\")\n    print len (var $line) (const 3)\n    print nl\n"
                    "    return\nafter_footing:\n"
                    "    assign n (const 0)\n    assign i (const 0)\n    assign m (const -12.5)\n"
                    "loop:\n    test done body (var n const 40 gt)\nbody:\n";
    auto width = [&](int w) { return general ? number(w, true) : "const " + std::to_string(w); };
    r += "    print value (var c)\n";
    r += "    print len (var i) (" + width(6) + ")\n";
    r += "    print value (str \" \")\n";
    r += "    print len (var n) (" + width(-4) + ")\n";
    r += "    print len (var $column) (" + width(4) + ")\n";
    if (general) {
      r += "    assign pic (str \"-##0.00\")\n    print using (var m) (var pic)\n";
    } else {
      r += "    print using (var m) (str \"-##0.00\")\n";
    }
    r += "    print lenprec (var c) (" + width(9) + ") (" + width(2) + ")\n";
    r += "    print len (var $line) (" + width(3) + ")\n";
    r += "    print nl\n";
    r += "    assign n (var n const 1 add)\n    assign c (str \"body\")\n    assign m (var m const 1.25 add)\n";
    r += "    goto loop\ndone:\n    end\n";
    return r;
  };
  const std::string plain = report(false), general = report(true);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-l7", "-w20"}, std::vector<std::string>{"-l9", "-w31"},
        std::vector<std::string>{"-l10", "-w25", "-S3", "-P9"}, std::vector<std::string>{"-l0", "-w200"}}) {
    const RunResult a = run_zar(plain, options);
    const RunResult b = run_zar(general, options);
    EXPECT_GT(a.out.size(), 400u) << options[1];
    EXPECT_EQ(a.out, b.out) << options[1];
    EXPECT_EQ(a.err, b.err) << options[1];
    EXPECT_EQ(a.status, b.status) << options[1];
  }
}

}  // namespace
}  // namespace output_e2e
