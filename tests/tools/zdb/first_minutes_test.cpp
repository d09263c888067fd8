// first_minutes_test: the session of "The first ten minutes" in
// docs/zdb.md, run with the built tools: create, load, dump as a table,
// stat, check, and a report compiled by zrc and run by zar, each output
// as the page shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_run.h"

namespace {

using toolstest::Ran;

// zar's output without the blank lines that stand around a page's lines.
std::string without_blank_lines(const std::string& text) {
  // A line is dropped only when it is nothing but its line break; one that holds spaces is kept.
  // Text after the last line break is kept too, by the final return.
  std::string out, line;
  for (char c : text) {
    line += c;
    if (c != '\n') continue;
    if (line != "\n") out += line;
    line.clear();
  }
  return out + line;
}

TEST(FirstTenMinutes, TheSessionOfTheGuide) {
  toolstest::Scratch dir;
  dir.write("orders.schema",
            "file orders\naccess indexed\nfield orderno long\nfield region  char 8\nfield amount  money\n"
            "field day     date\nkey orderno\nindex region\n");
  dir.write("orders.csv",
            "orderno,region,amount,day\n1001,north,120.50,2026-01-05\n1002,south,80.00,2026-01-06\n"
            "1003,north,35.25,2026-01-09\n1004,east,410.00,2026-01-12\n");
  // Both kinds of line end in column 28: a detail line is 10 + 6 + 12 wide, and a total is the 7
  // characters of its label plus 21. Changing one width moves the amounts apart.
  dir.write("regions.zr",
            "FILE orders\nTOTAL region_sum = SUM(amount)\nFOR EACH orders ORDER BY region\n"
            "  PRINT region:10, orderno:6, amount:12:2\nEND\nFOOTING OF region\n"
            "  PRINT \"  total\", region_sum:21:2\nEND\n");
  const std::vector<std::string> env = {"COUNTRY=01", "TZ=UTC", "TESRA=" + dir.path("lib")};
  struct Step {
    std::vector<std::string> argv;
    const char* out;
  };
  // The order matters, since later steps work on files left by earlier ones. The sizes agree with
  // each other: 4 records of 25 bytes make the 100-byte data file, and 4 blocks of 512 make the
  // 2048-byte index file.
  const Step steps[] = {
      {{toolstest::zdb(), "create", "orders.schema"}, ""},
      {{toolstest::zdb(), "load", "orders", "orders.csv"}, ""},
      {{toolstest::zdb(), "dump", "--format", "table", "orders"},
       "orderno  region  amount  day\n"
       "-------  ------  ------  ----------\n"
       "   1001  north   120.50  2026-01-05\n"
       "   1002  south    80.00  2026-01-06\n"
       "   1003  north    35.25  2026-01-09\n"
       "   1004  east    410.00  2026-01-12\n"},
      {{toolstest::zdb(), "stat", "orders"},
       "file        orders\n"
       "access      indexed\n"
       "record      25 bytes, data from byte 1\n"
       "records     4 active, 0 deleted\n"
       "data file   100 bytes\n"
       "dictionary  196 bytes\n"
       "index file  2048 bytes, 4 blocks of 512 (0 free)\n"
       "\n"
       "index  key      depth  blocks  entries   fill\n"
       "    0  orderno      1       1        4   9.5%\n"
       "    1  region       1       1        4  13.3%\n"},
      {{toolstest::zdb(), "check", "orders"},
       "orders: 4 active and 0 deleted records; 2 indexes, 4 blocks (0 free, 0 unused): no damage detected\n"},
      {{toolstest::zrc(), "regions.zr"}, ""},
  };
  for (const Step& s : steps) {
    // EXPECT lets the remaining steps run after a failure, and argv[1], the subcommand or the
    // source given to zrc, tells which step it was.
    Ran r = toolstest::run(dir.dir(), s.argv, env);
    EXPECT_EQ(r.status, 0) << s.argv[1] << ": " << r.err;
    EXPECT_EQ(r.err, "") << s.argv[1];
    EXPECT_EQ(r.out, s.out) << s.argv[1];
  }
  // The report runs outside the table because its output is compared without blank lines, while
  // the steps must match exactly. regions.rpt is the file zrc made in the last step.
  Ran report = toolstest::run(dir.dir(), {toolstest::zar(), "regions.rpt"}, env);
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.err, "");
  // Rows come by region, so 1004 is first; north adds 120.50 and 35.25 to 155.75, and the total
  // starts again for each region.
  EXPECT_EQ(without_blank_lines(report.out),
            "east        1004      410.00\n"
            "  total               410.00\n"
            "north       1001      120.50\n"
            "north       1003       35.25\n"
            "  total               155.75\n"
            "south       1002       80.00\n"
            "  total                80.00\n");
}

}  // namespace
