// SELECT end to end, over a file made with zdb: the access path that each
// condition picks (seen in the trace), the bounds that settle a condition
// alone and those that leave it to be tested per record, wildcards, two
// upper bounds, a field on the right of its comparison, and First record.
#include <gtest/gtest.h>

#include "e2e/select/select_reports.h"

namespace select_e2e {
namespace {

// Words for trace_lines that keep the access path and each variable pushed. Without a number after
// it, "Push variable" keeps the pushes of every field, so a condition tested on a record can be
// told from the pushes of the print that follows.
const std::vector<std::string> kPathWords = {"Match", "Reading", "Push variable", "Open file"};

// The five customers as kPrintCustomer prints them: widths 3, 10, 3 and 10, with a blank after the
// first, names to the left and numbers to the right. A change to those widths or to kCustomers
// must be made here too.
const char kSmith[] = "  1 SMITH      15 12,000.00\n";
const char kJones[] = "  2 JONES       5    999.00\n";
const char kBrown[] = "  3 BROWN      12     50.50\n";
const char kSmythe[] = "  4 SMYTHE     25     -3.00\n";
const char kAdams[] = "  5 ADAMS      12    999.00\n";

// Each test gets its own sandbox with a freshly made cust file, so tests can't affect one another.
class SelectE2E : public testing::Test {
 protected:
  void SetUp() override { box.make_data_file("cust", kCustSchema, kCustomers); }
  // The report's name goes last, and paged() puts the page options in front. Tests that look at
  // the trace pass -d; without it the error output of a good run is empty.
  RunResult run(const std::string& report, std::vector<std::string> options = {}) {
    box.assemble("r.rpt", report);
    options.push_back("r.rpt");
    return box.run(paged(options));
  }
  ZarSandbox box;
};

// The four pushes come from printing BROWN. A tested condition would push custno once more before
// them. The second reading by key finds no further record and ends the loop. The number that
// starts a trace line is the one after @ in the report, here 1 for the select and 2 for the open.
TEST_F(SelectE2E, EqualityOnThePrimaryKeyReadsByKeyWithoutTestingTheCondition) {
  RunResult r = run(select_report("( var custno const 3 eq )", "    .node eq k v\nk:\n    .leaf var custno\nv:\n    .leaf const 3\n", ""), {"-d"});
  EXPECT_EQ(r.out, page(kBrown));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, kPathWords),
            "1\tMatch\tAll records from file: cust\n"
            "2\tOpen file: cust\n"
            "\t\tReading by key #0.\n"
            "\t\t\tPush variable: 0 custno = 3\n"
            "\t\t\tPush variable: 1 name = BROWN\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\t\tPush variable: 3 balance = 50.50\n"
            "\t\tReading by key #0.\n");
}

// The trace says "by key" here, not "by index" as it does for a range. Each record pushes qty
// once, for its print, so the condition was not evaluated. The third reading finds the end.
TEST_F(SelectE2E, EqualityOnAnIndexedFieldReadsByThatKey) {
  // qty = 12 fixes the whole of index 1: its equal records, untested.
  RunResult r = run(select_report("( var qty const 12 eq )", "    .node eq k v\nk:\n    .leaf var qty\nv:\n    .leaf const 12\n", ""),
                    {"-d"});
  EXPECT_EQ(r.out, page(std::string(kBrown) + kAdams));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, {"Reading", "Push variable: 2"}),
            "\t\tReading by key #1.\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\tReading by key #1.\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\tReading by key #1.\n");
}

// The key still picks the one record, but balance > 100 can't be settled by it. The pushes of
// custno and balance belong to the test, and with 50.50 it fails. Name and qty are not pushed
// because nothing is printed, and the run still ends with status 0.
TEST_F(SelectE2E, KeyWithAnotherFieldOfTheRecordTestsTheWholeCondition) {
  // The condition is given twice, in postfix form for .expr and as this tree of nodes. The two
  // must say the same thing.
  const std::string tree =
      "    .node and a b\na:\n    .node eq k v\nk:\n    .leaf var custno\nv:\n    .leaf const 3\n"
      "b:\n    .node gt f w\nf:\n    .leaf var balance\nw:\n    .leaf const 100\n";
  RunResult r = run(select_report("( var custno const 3 eq var balance const 100 gt and )", tree, ""), {"-d"});
  EXPECT_EQ(r.out, page("No data printed for this report.\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, kPathWords),
            "1\tMatch\tAll records from file: cust\n"
            "2\tOpen file: cust\n"
            "\t\tReading by key #0.\n"
            "\t\t\tPush variable: 0 custno = 3\n"
            "\t\t\tPush variable: 3 balance = 50.50\n"
            "\t\tReading by key #0.\n");
}

// In index order qty runs 5, 12, 12, 15, 25. Reading starts at the first 12, so JONES is not met.
// Each record in the range pushes qty three times, twice for the two comparisons and once for its
// print. The last reading meets 25 and pushes nothing: the upper bound ends the loop before the
// condition is tested.
TEST_F(SelectE2E, LowerAndUpperBoundReadAnIndexRange) {
  const std::string tree =
      "    .node and a b\na:\n    .node ge k v\nk:\n    .leaf var qty\nv:\n    .leaf const 10\n"
      "b:\n    .node lt k2 w\nk2:\n    .leaf var qty\nw:\n    .leaf const 20\n";
  RunResult r = run(select_report("( var qty const 10 ge var qty const 20 lt and )", tree, ""), {"-d"});
  // Index order, ties by record number; the reading ends at qty 25.
  EXPECT_EQ(r.out, page(std::string(kBrown) + kAdams + kSmith));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, {"Match", "Reading", "Push variable: 2"}),
            "1\tMatch\tAll records from file: cust\n"
            "\t\tReading by index #1.\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\tReading by index #1.\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\tReading by index #1.\n"
            "\t\t\tPush variable: 2 qty = 15\n"
            "\t\t\tPush variable: 2 qty = 15\n"
            "\t\t\tPush variable: 2 qty = 15\n"
            "\t\tReading by index #1.\n");
}


// Name has an index, but the pattern gives it no bound to start from. Six readings are expected:
// one for each of the five records and one that finds the end. The matches come out in record
// order.
TEST_F(SelectE2E, WildcardStringMarksNothingAndIsTestedOnEveryRecord) {
  RunResult r = run(select_report("( var name str \"SM*\" eq )", "    .node eq k v\nk:\n    .leaf var name\nv:\n    .leaf str \"SM*\"\n", ""), {"-d"});
  EXPECT_EQ(r.out, page(std::string(kSmith) + kSmythe));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, {"Reading"}), std::string() +
                                                 "\t\tReading sequentially through entire file.\n"
                                                 "\t\tReading sequentially through entire file.\n"
                                                 "\t\tReading sequentially through entire file.\n"
                                                 "\t\tReading sequentially through entire file.\n"
                                                 "\t\tReading sequentially through entire file.\n"
                                                 "\t\tReading sequentially through entire file.\n");
}

// The bound of 20 ends the range and the bound of 13 is left to the test, which the pushes prove.
// Both records with 12 push qty four times, for three comparisons and the print. SMITH's 15 pushes
// it three times and is not printed. Had 13 ended the range, 15 would show no push at all, as 25
// does.
TEST_F(SelectE2E, SecondUpperBoundIsTestedPerRecord) {
  const std::string tree =
      "    .node and a b\na:\n    .node ge k v\nk:\n    .leaf var qty\nv:\n    .leaf const 10\n"
      "b:\n    .node and c d\nc:\n    .node lt k2 w\nk2:\n    .leaf var qty\nw:\n    .leaf const 20\n"
      "d:\n    .node lt k3 x\nk3:\n    .leaf var qty\nx:\n    .leaf const 13\n";
  RunResult r = run(select_report("( var qty const 10 ge var qty const 20 lt and var qty const 13 lt and )", tree, ""),
                    {"-d"});
  // qty 15 fails the second upper bound; the first ends the range at 25.
  EXPECT_EQ(r.out, page(std::string(kBrown) + kAdams));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, {"Reading", "Push variable: 2"}),
            "\t\tReading by index #1.\n"
            "\t\t\tPush variable: 2 qty = 12\n\t\t\tPush variable: 2 qty = 12\n\t\t\tPush variable: 2 qty = 12\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\tReading by index #1.\n"
            "\t\t\tPush variable: 2 qty = 12\n\t\t\tPush variable: 2 qty = 12\n\t\t\tPush variable: 2 qty = 12\n"
            "\t\t\tPush variable: 2 qty = 12\n"
            "\t\tReading by index #1.\n"
            "\t\t\tPush variable: 2 qty = 15\n\t\t\tPush variable: 2 qty = 15\n\t\t\tPush variable: 2 qty = 15\n"
            "\t\tReading by index #1.\n");
}

// The node keeps the order of the comparison, value first and field second. Reading starts at 15,
// so the records with 5 and 12 leave no trace. Two pushes for each record are one for the
// comparison and one for the print, so the lower bound is still tested.
TEST_F(SelectE2E, FieldOnTheRightOfItsComparisonIsALowerBound) {
  // 13 <= qty is qty >= 13: the index is read from 13 on.
  RunResult r = run(select_report("( const 13 var qty le )", "    .node le v k\nk:\n    .leaf var qty\nv:\n    .leaf const 13\n", ""),
                    {"-d"});
  EXPECT_EQ(r.out, page(std::string(kSmith) + kSmythe));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, {"Reading", "Push variable: 2"}),
            "\t\tReading by index #1.\n"
            "\t\t\tPush variable: 2 qty = 15\n\t\t\tPush variable: 2 qty = 15\n"
            "\t\tReading by index #1.\n"
            "\t\t\tPush variable: 2 qty = 25\n\t\t\tPush variable: 2 qty = 25\n"
            "\t\tReading by index #1.\n");
}

TEST_F(SelectE2E, NoConditionReadsTheWholeFile) {
  RunResult r = run(select_report("", "", ""), {"-d"});
  EXPECT_EQ(r.out, page(std::string(kSmith) + kJones + kBrown + kSmythe + kAdams));
  EXPECT_EQ(r.status, 0);
  // The first 80 characters are exactly the two expected lines, 36 and 44 long with their line
  // ends. A change to either text needs a new length here.
  EXPECT_EQ(trace_lines(r.err, {"Match", "Reading"}).substr(0, 80),
            "1\tMatch\tAll records from file: cust\n\t\tReading sequentially through entire file.\n");
}

// SELECT FIRST, then the record printed without Open, then one READ.
std::string first_report(const std::string& condition, const std::string& tree) {
  // The check's block is jumped over to f1 and runs when the name changes. No test for the end
  // follows the read, so the condition has to match at least two records for both prints to show a
  // match.
  return cust_tables() +
         "main:\n"
         "    check @1 cust 0 0 f1 end fields var name\n"
         "    print value ( str \"footing \" )\n    print value ( var name )\n    print nl\n    return\n"
         "f1:\n"
         "    select @2 first cust next cond tree 0\n"
         "cond:\n    .expr " + condition + "\n"
         "tree:\n" + tree +
         "next:\n"
         "    test @3 none some ( eof cust )\n"
         "some:\n" + kPrintCustomer +
         "    read @4 cust\n" + kPrintCustomer +
         "    end @5\n"
         "none:\n"
         "    print @6 value ( str \"none\" )\n    print nl\n    end @7\n";
}

// Index 1 gives SMITH (15) first and SMYTHE (25) next. The footing runs during the read and still
// prints the old name, so its line stands between the two customers. One reading belongs to the
// select and one to the read.
TEST_F(SelectE2E, FirstRecordMakesTheFirstMatchCurrentAndReadGoesOn) {
  RunResult r = run(first_report("( var qty const 13 ge )", "    .node ge k v\nk:\n    .leaf var qty\nv:\n    .leaf const 13\n"),
                    {"-d"});
  // The first record shows no footing: nothing was current before it.
  EXPECT_EQ(r.out, page(std::string(kSmith) + "footing SMITH\n" + kSmythe));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, {"Match", "Reading"}),
            "2\tMatch\tFirst record from file: cust\n"
            "\t\tReading by index #1.\n"
            "\t\tReading by index #1.\n");
}

// Both selects stand in one report, so their conditions and trees need separate labels. The first
// finds SMITH by key. No qty is above 100, so the second finds nothing and the test takes the
// branch to none. The name field still holds SMITH there, as the last line shows.
TEST_F(SelectE2E, FirstRecordWithoutAMatchIsTheEndOfTheFile) {
  // SMITH is current; a SELECT FIRST that matches nothing runs the footing
  // once, on the empty record, and leaves the file at its end.
  const std::string report = cust_tables() +
                             "main:\n"
                             "    check @1 cust 0 0 f1 end fields var name\n"
                             "    print value ( str \"footing \" )\n    print value ( var name )\n    print nl\n    return\n"
                             "f1:\n"
                             "    select @2 first cust s2 c1 t1 0\n"
                             "c1:\n    .expr ( var custno const 1 eq )\n"
                             "t1:\n    .node eq k1 v1\nk1:\n    .leaf var custno\nv1:\n    .leaf const 1\n"
                             "s2:\n" + kPrintCustomer +
                             "    select @3 first cust next c2 t2 0\n"
                             "c2:\n    .expr ( var qty const 100 gt )\n"
                             "t2:\n    .node gt k2 v2\nk2:\n    .leaf var qty\nv2:\n    .leaf const 100\n"
                             "next:\n"
                             "    test @4 none some ( eof cust )\n"
                             "some:\n    end @5\n"
                             "none:\n"
                             "    print @6 value ( str \"none, still \" )\n    print value ( var name )\n    print nl\n    end @7\n";
  RunResult r = run(report);
  EXPECT_EQ(r.out, page(std::string(kSmith) + "footing SMITH\nnone, still SMITH\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// This uses a sandbox of its own because the fixture would make the indexed cust file, which isn't
// needed here.
TEST(SelectWithoutKeys, FileWithoutKeysIsReadSequentiallyAndTested) {
  ZarSandbox box;
  box.make_data_file("orders", "field ono long\nfield ocust long\n", "ono,ocust\n1,3\n2,9\n3,1\n4,3\n");
  box.assemble("r.rpt",
               "file _parmf\nfile orders path=\"orders\"\nvar ono\nvar ocust\n"
               "main:\n    select @1 all orders next cond tree 0\n"
               "cond:\n    .expr ( var ocust const 3 eq )\n"
               "tree:\n    .node eq k v\nk:\n    .leaf var ocust\nv:\n    .leaf const 3\n"
               "next:\n    open @2 orders\nloop:\n    test @3 done body ( eof orders )\nbody:\n"
               "    print @4 value ( var ono )\n    print nl\n    read @5 orders\n    goto @6 loop\n"
               "done:\n    end @7\n");
  RunResult r = box.run(paged({"-d", "r.rpt"}));
  EXPECT_EQ(r.out, page("1\n4\n"));
  EXPECT_EQ(r.status, 0);
  // The loop prints ono alone, so a push of variable 1, ocust, can only come from testing the
  // condition.
  const std::string trace = trace_lines(r.err, {"Reading", "Push variable: 1"});
  // Cutting at the first "Push" leaves the first reading and the tabs that indent the push after
  // it. This checks that the very first record is read sequentially and then tested.
  EXPECT_EQ(trace.substr(0, trace.find("Push")),
            "\t\tReading sequentially through entire file.\n\t\t\t");
  EXPECT_EQ(trace.find("by key"), std::string::npos);
  EXPECT_EQ(trace.find("by index"), std::string::npos);
}

}  // namespace
}  // namespace select_e2e
