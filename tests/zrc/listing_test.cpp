// The data statements as zrc compiles them, compared with the expected zasm
// text of zrc -S: FOR EACH with its condition, condition tree and sort
// list, SELECT FIRST, the keyed lookup, totals of array fields, INSERT,
// UPDATE and DELETE with the Eof, Error and File-Full tests. The data
// files are made with zdb, so the fields come from real dictionaries.
#include <gtest/gtest.h>

#include "zasm.h"
#include "zrc_harness.h"

namespace {

const char kStockSchema[] = R"(file stock
access indexed
field code    char 6
field group   char 2 sub
field qty     integer
field price   money
field sales   money[3]
key code
index qty
)";
const char kNotesSchema[] = R"(file notes
field line long
field text string 40
)";

const char kReport[] = R"(FILE stock "$HERE/stock" FOR UPDATE FIELDS code, group, qty, sales
FILE prices "stock" FIELDS price
FILE notes FOR UPDATE
TOTAL q1 = SUM(sales[1])
TOTAL all = RUNNING SUM(sales)
FOR EACH stock WHERE qty > 5 AND 10 >= qty AND group = "A*" ORDER BY group DESC, sales[2]
  PRINT prices[code].price, q1, all[2]
  qty = qty - 1
  UPDATE stock
END
SELECT FIRST notes WHERE line = 3
IF EOF(notes) OR ERROR(notes) <> 0 THEN
  text = "none"
  INSERT notes
  IF FULL(notes) THEN
    PRINT "full"
  END
ELSE
  DELETE notes
END
)";

#include "listing_expected.inc"

TEST(ZrcListing, DataStatementsCompileToTheExpectedZasm) {
  ZarSandbox box;
  box.set_env("HERE", box.dir());
  make_data_file(box, kStockSchema);
  make_data_file(box, kNotesSchema);
  RunResult r = run_zrc(box, kReport, {"-S", "r.zr"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kExpected);
  // The listing assembles to what zrc writes.
  RunResult c = box.run_program(ZRC_EXECUTABLE, {"r.zr"});
  ASSERT_EQ(c.status, 0) << c.err;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(assemble_report(r.out, &bytes, &error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), box.read_text("r.rpt"));
}

// A lookup brings the key field along when FIELDS did not name it; a
// condition with the file's field on the right is turned round for the
// tree; what the tree cannot hold (OR, <>, sums) is one opaque word.
TEST(ZrcListing, LookupKeyFieldsAndConditionTrees) {
  ZarSandbox box;
  make_data_file(box, kStockSchema);
  RunResult r = run_zrc(box, R"(FILE stock FIELDS qty
FILE prices "stock" FIELDS price
VAR c STRING
c = "A1"
PRINT prices[c].price
FOR EACH stock WHERE 3 < qty AND (qty = 1 OR qty <> 2) AND qty > 1 + 1
END
)",
                        {"-S", "r.zr"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("var code file=prices link=-1 flags=0 type=char len=6 esize=6 elem=1"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("print @5 value ( var c lookup var price )"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(".expr ( const 3 var qty lt var qty const 1 eq var qty const 2 ne or and var qty const 1 "
                       "const 1 add gt and )"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(".node gt"), std::string::npos) << r.out;     // 3 < qty is qty > 3
  EXPECT_NE(r.out.find(".word 0\n"), std::string::npos) << r.out;    // the OR and the sum
}

}  // namespace
