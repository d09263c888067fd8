// The table dump that opens a traced run: every table, flag letters, type
// names, expanded paths, and nothing at all without -d.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "e2e/e2e_texts.h"
#include "support/zar_run.h"

namespace {

// The entries aim at the dump's edge cases: two files on one path, a path with a set and an unset
// variable, an empty string, and flags given as letters and as numbers. In 65535 every flag bit is
// set, so `hours` shows each letter the dump has.
const char* kReport = R"(
file _parmf path=""
var $page type=integer len=2
var $CUSTNO type=string
file cust path="${DATA}/cust" flags=5
var custno type=integer len=2 esize=2 flags=kit
var name type=char len=20 esize=20 elem=1
var amounts type=money len=40 esize=8 elem=5 flags=ab
file copy path="${DATA}/cust"
file odd path="$-x$UNSET/y"
file _varf path=""
var total type=money flags=264 total=custno sub=-1
var hours type=time flags=65535
proc print_it start=body
string "hello"
string ""
const 3.5
const -0.25
const 1e+20
main:
    call @3 body
    end @4
body:
    return @9
)";

// The report's data files: cust (twice) and -x/y. The dump shows the
// fields as the set-up bound them to the dictionary: types, sizes and
// offsets in the record buffers.
void make_data_files(ZarSandbox& box) {
  // With DATA as ".", "${DATA}/cust" expands to "./cust", the path the dump must show for both
  // `cust` and `copy`.
  box.set_env("DATA", ".");
  box.make_data_file("cust",
                     "access indexed\nfield custno integer\nfield name char 20\nfield amounts money[5]\n"
                     "key custno\n");
  // The directory must exist before the data file is made in it. "$-x$UNSET/y" comes out as
  // "-x/y": the unset variable adds nothing. A failed ASSERT here leaves only this helper, and the
  // calling test goes on.
  ASSERT_EQ(mkdir(box.path("-x").c_str(), 0700), 0);
  box.make_data_file("-x/y", "field z integer\n");
}

TEST(TableDump, ListsEveryTable) {
  ZarSandbox box;
  make_data_files(box);
  box.set_env("CUSTNO", "1234");
  box.assemble("r.rpt", kReport);
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // Offsets add up the sizes before them: `custno` takes 2 bytes and `name` 20, so `amounts`
  // starts at 22. Links chain the variables of one file and end at -1. The path shared by `cust`
  // and `copy` is stored once, after the report's own strings, and unexpanded. The call takes
  // three units of code and the end two, so print_it starts at 5, and the return brings the size
  // to 7.
  EXPECT_EQ(r.err,
            "\tReport writer tables\n\n"
            "File#\tFile name\tPath name\tVar Link\n"
            " 0\t_parmf                            0\n"
            " 1\tcust            ./cust            2\n"
            " 2\tcopy            ./cust           -1\n"
            " 3\todd             -x/y             -1\n"
            " 4\t_varf                             5\n"
            "\nVar#\tVariable name\tLink\tFlags\tType\t#elem\tEsize\tOffset\tTotal\n"
            "  0\t$page             1\t\tinteger\t 1\t 0\t  0\t -1\n"
            "  1\t$CUSTNO          -1\tm\tstring\t 1\t 0\t  0\t -1\n"
            "  2\tcustno            3\tkit\tinteger\t 1\t 2\t  0\t -1\n"
            "  3\tname              4\t\tchar\t 1\t20\t  2\t -1\n"
            "  4\tamounts          -1\tba\tmoney\t 5\t 8\t 22\t -1\n"
            "  5\ttotal             6\twr\treal\t 1\t 0\t  0\t  2\n"
            "  6\thours            -1\tbwukitrcam\ttime\t 1\t 0\t  0\t -1\n"
            "\nProc#\tProc name\tStart address\n"
            " 0\tprint_it           5\n"
            "\nStrings\n"
            "  [0]\t\"hello\"\n"
            "  [1]\t\"\"\n"
            "  [2]\t\"${DATA}/cust\"\n"
            "  [3]\t\"$-x$UNSET/y\"\n"
            "\nConstants\n"
            "  [0]\t3.5\n"
            "  [1]\t-0.25\n"
            "  [2]\t1e+20\n"
            "\nCode size: 7\nMAIN entry point: 0\n\f" +
                std::string(kTraceHeader) + "3\tCALL\tprint_it\n9\tRETURN\n4\tEnd of code\n");
}

// Same report and environment as in ListsEveryTable, so the missing -d alone accounts for the
// silence.
TEST(TableDump, NothingWithoutTrace) {
  ZarSandbox box;
  make_data_files(box);
  box.set_env("CUSTNO", "1234");
  box.assemble("r.rpt", kReport);
  RunResult r = box.run({"-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
}

TEST(TableDump, EmptyTablesShowOnlyTheirHeadings) {
  ZarSandbox box;
  // Each end takes two units, so `start` lies at 2 in a code of 4. Execution begins there, and the
  // trace shows only the second end.
  box.assemble("r.rpt", ".main start\n end @1\nstart:\n end @2\n");
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, empty_dump(4, 2) + kTraceHeader + "2\tEnd of code\n");
}

}  // namespace
