// The real zar with expressions whose operand indexes lie outside the
// report's tables: the load-time code check refuses the report before any
// expression runs ("%s is not a compiled report", status 1). A report whose
// expressions are sound starts (the money scale of the country is set
// before the report is read) and runs to its end.
#include <gtest/gtest.h>

#include <string>

#include "support/zar_run.h"

namespace {

const char* kTables = R"(
file orders path="orders"
var amount type=money len=8 esize=8
file _varf path=""
var count type=integer len=2 esize=2
string "abc"
const 1.5
main:
)";

TEST(EvalEndToEnd, OperandIndexesOutsideTheTablesAreRefusedAtLoad) {
  const char* bad[] = {
      "skip @1 (const #1)",          // constant table has one entry
      "skip @1 (const #-1)",
      "skip @1 (53 9)",              // string index
      "skip @1 (51 2)",              // VAR index
      "skip @1 (51 -1)",
      "skip @1 (52 7 const 1.5)",    // array element's VAR index
      "skip @1 (54 3)",              // Eof's FILE index
      "skip @1 (55 -2)",             // File-Full's FILE index
      "skip @1 (56 2)",              // Error's FILE index
      "skip @1 (52 1 51 5)",         // inside a subscript
  };
  for (const char* code : bad) {
    SCOPED_TRACE(code);
    ZarSandbox box;
    box.assemble("r.rpt", std::string(kTables) + "    " + code + "\n    end @2\n");
    RunResult r = box.run({"-P0", "r.rpt"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zar: r.rpt is not a compiled report\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(EvalEndToEnd, SoundReportRunsInBothBuiltInCountries) {
  for (const char* country : {"01", "39"}) {
    SCOPED_TRACE(country);
    ZarSandbox box;
    box.set_env("COUNTRY", country);
    box.make_data_file("orders", "field amount money\n");
    box.assemble("r.rpt", std::string(kTables) + "    end @2\n");
    RunResult r = box.run({"-P0", "r.rpt"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
