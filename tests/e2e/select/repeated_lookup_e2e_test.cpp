// Keyed lookups of one key several times in a row, as a report of orders
// in customer order makes them: the record found first serves the lookups
// after it while nothing happened to the file, and whatever happened to it
// between (a field assigned, the record updated, deleted or inserted, a
// read, a lookup of another key, a footing and totals on the file) shows as
// it does when every lookup asks the library again. The expected outputs
// are those of zar when each lookup asked the library.
#include <gtest/gtest.h>

#include <string>

#include "e2e/select/select_reports.h"

namespace select_e2e {
namespace repeated_lookup {
namespace {

// The orders file has neither key nor index, so READ takes its records in file order and equal
// ocust values arrive one after another. Customer 1 comes back in orders 15 and 16, after four
// other customers were looked up, so a record found earlier must be looked up afresh there and
// show the state it has by then.
const char kOrdersSchema[] = "field ono long\nfield ocust long\n";

// Customers 1 1 1 2 2 9 9 3 3 3 4 4 5 5 1 1; 9 is missing.
const char kOrders[] =
    "ono,ocust\n1,1\n2,1\n3,1\n4,2\n5,2\n6,9\n7,9\n8,3\n9,3\n10,3\n11,4\n12,4\n13,5\n14,5\n15,1\n16,1\n";

// sum totals balance, and it grows when a record's balance is taken in, not when it is printed.
// Plain lookups give 3 x 12,000 + 2 x 999 + 3 x 50.50 - 2 x 3 + 2 x 999 + 2 x 12,000 = 64,141.50.
// Orders 6 and 7 still print the 999.00 left in the field by JONES, but their failed lookups add
// nothing. A repeated lookup that skipped the addition would leave each order line right and show
// up in the sum alone.
std::string tables() {
  return "file _parmf\nfile cust path=\"cust\" flags=1\nvar custno\nvar name\nvar qty\nvar balance flags=b\nvar tags\n"
         "file orders path=\"orders\"\nvar ono\nvar ocust\n"
         "file _varf\n"
         "var sum type=money flags=r total=balance\n";
}

// Each order: its number, its customer's name by lookup, the customer's
// balance and the file's end and error; then `between', then the next.
std::string report(const std::string& before, const std::string& between, const std::string& after = "") {
  // The lookup is printed before balance, eof and error because those three show the state it
  // leaves behind. When it fails, the name column holds the key itself, right-aligned as a number:
  // order 6 prints 9, then the old balance, yes and 1009. `between' runs once an order's line is
  // complete, so what it does to the file shows from the next order's line on. `before' runs once,
  // ahead of the loop label, and may end in a label of its own (f1, h1 or sel) from which control
  // falls into the loop.
  return tables() + "main:\n" + before +
         "loop:\n"
         "    read orders\n"
         "    test done more ( eof orders )\n"
         "more:\n"
         "    print len ( var ono ) ( const 3 )\n"
         "    print value ( str \" \" )\n"
         "    print len ( var ocust lookup var name ) ( const 10 )\n"
         "    print len ( var balance ) ( const 10 )\n"
         "    print len ( eof cust ) ( const 4 )\n"
         "    print len ( error cust ) ( const 6 )\n"
         "    print nl\n" +
         between +
         "    goto loop\n"
         "done:\n" +
         after +
         "    print value ( str \"sum \" )\n"
         "    print value ( var sum )\n"
         "    print nl\n"
         "    end\n";
}

// One row of the table: a report to run and the whole output it must give. The name and the output
// point to string literals, while the report is a string of its own because it is put together at
// run time.
struct Case {
  const char* name;
  // Reports with a `check' keep its block in `before', closed by a return, with the label the
  // check jumps to right after it. The block runs inside the lookup, in the middle of a line. With
  // the footing, order 4 has printed its number when the name changes, so "-- SMITH" follows on
  // that line and JONES starts the next one. The footing still sees the old name. It runs for
  // order 6 and again for order 7, though both look up the same missing key.
  std::string report;
  // To work out a new expected sum, start from 64,141.50 and add each balance that is read or
  // assigned besides the lookups. The heading case shows that an assignment counts: its block runs
  // for orders 1, 4, 8, 11, 13 and 15 and assigns 7 each time, which gives 64,141.50 + 6 x 7 =
  // 64,183.50. The 7 is printed for those orders only, since the next lookup of the same key
  // brings the record's own balance back, as order 2 shows with 12,000.00.
  const char* out;
};

// Cases that change the record test that a lookup shows the file and not the fields. An assigned
// name is gone at the next lookup, but an updated balance stays: SMITH goes 12,000, 12,001, 12,002
// and, ten orders later, 12,003. There the lookups add 64,157.50 and the sixteen assignments
// 66,176.50, those after the failed lookups included, which makes 130,334.00. Deleting JONES after
// order 4 makes order 5 fail and takes 999 off the sum. Inserting 9 after order 6 lets order 7
// find NEW, with the 999.00 still in the balance field.
TEST(RepeatedLookup, ShowsWhatALookupOfTheLibraryEachTimeShows) {
  // Reads between lookups go on from the record looked up: JONES after SMITH, BROWN after JONES.
  // After ADAMS, the last record, or after a failed lookup, a read changes no field and adds
  // nothing, so ten-odd reads add 7,085 and the sum is 71,226.50. In key order the Open takes in
  // SMITH as well: 71,226.50 + 12,000 = 83,226.50. With the condition custno = 2 the Open adds
  // JONES's 999, and each read after a lookup meets the end. Looking up key 5 each time adds 16 x
  // 999.
  const Case cases[] = {
      {"the same keys in runs", report("", ""),
       "  1 SMITH      12,000.00no       0\n"
       "  2 SMITH      12,000.00no       0\n"
       "  3 SMITH      12,000.00no       0\n"
       "  4 JONES         999.00no       0\n"
       "  5 JONES         999.00no       0\n"
       "  6          9    999.00yes   1009\n"
       "  7          9    999.00yes   1009\n"
       "  8 BROWN          50.50no       0\n"
       "  9 BROWN          50.50no       0\n"
       " 10 BROWN          50.50no       0\n"
       " 11 SMYTHE         -3.00no       0\n"
       " 12 SMYTHE         -3.00no       0\n"
       " 13 ADAMS         999.00no       0\n"
       " 14 ADAMS         999.00no       0\n"
       " 15 SMITH      12,000.00no       0\n"
       " 16 SMITH      12,000.00no       0\n"
       "sum 64,141.50\n"},
      {"a field of the record assigned between", report("", "    assign name ( str \"CHANGED\" )\n"),
       "  1 SMITH      12,000.00no       0\n"
       "  2 SMITH      12,000.00no       0\n"
       "  3 SMITH      12,000.00no       0\n"
       "  4 JONES         999.00no       0\n"
       "  5 JONES         999.00no       0\n"
       "  6          9    999.00yes   1009\n"
       "  7          9    999.00yes   1009\n"
       "  8 BROWN          50.50no       0\n"
       "  9 BROWN          50.50no       0\n"
       " 10 BROWN          50.50no       0\n"
       " 11 SMYTHE         -3.00no       0\n"
       " 12 SMYTHE         -3.00no       0\n"
       " 13 ADAMS         999.00no       0\n"
       " 14 ADAMS         999.00no       0\n"
       " 15 SMITH      12,000.00no       0\n"
       " 16 SMITH      12,000.00no       0\n"
       "sum 64,141.50\n"},
      {"the record updated between", report("", "    assign balance ( var balance const 1 add )\n    update cust\n"),
       "  1 SMITH      12,000.00no       0\n"
       "  2 SMITH      12,001.00no       0\n"
       "  3 SMITH      12,002.00no       0\n"
       "  4 JONES         999.00no       0\n"
       "  5 JONES       1,000.00no       0\n"
       "  6          9  1,001.00yes   1009\n"
       "  7          9  1,002.00yes   1009\n"
       "  8 BROWN          50.50no       0\n"
       "  9 BROWN          51.50no       0\n"
       " 10 BROWN          52.50no       0\n"
       " 11 SMYTHE         -3.00no       0\n"
       " 12 SMYTHE         -2.00no       0\n"
       " 13 ADAMS         999.00no       0\n"
       " 14 ADAMS       1,000.00no       0\n"
       " 15 SMITH      12,003.00no       0\n"
       " 16 SMITH      12,004.00no       0\n"
       "sum 130,334.00\n"},
      {"the file read between",
       report("",
              "    read cust\n"
              "    print value ( str \"  read \" )\n    print value ( var name )\n    print nl\n"),
       "  1 SMITH      12,000.00no       0\n"
       "  read JONES\n"
       "  2 SMITH      12,000.00no       0\n"
       "  read JONES\n"
       "  3 SMITH      12,000.00no       0\n"
       "  read JONES\n"
       "  4 JONES         999.00no       0\n"
       "  read BROWN\n"
       "  5 JONES         999.00no       0\n"
       "  read BROWN\n"
       "  6          9     50.50yes   1009\n"
       "  read BROWN\n"
       "  7          9     50.50yes   1009\n"
       "  read BROWN\n"
       "  8 BROWN          50.50no       0\n"
       "  read SMYTHE\n"
       "  9 BROWN          50.50no       0\n"
       "  read SMYTHE\n"
       " 10 BROWN          50.50no       0\n"
       "  read SMYTHE\n"
       " 11 SMYTHE         -3.00no       0\n"
       "  read ADAMS\n"
       " 12 SMYTHE         -3.00no       0\n"
       "  read ADAMS\n"
       " 13 ADAMS         999.00no       0\n"
       "  read ADAMS\n"
       " 14 ADAMS         999.00no       0\n"
       "  read ADAMS\n"
       " 15 SMITH      12,000.00no       0\n"
       "  read JONES\n"
       " 16 SMITH      12,000.00no       0\n"
       "  read JONES\n"
       "sum 71,226.50\n"},
      {"another key looked up between",
       report("", "    print value ( str \"  5: \" )\n    print value ( const 5 lookup var name )\n    print nl\n"),
       "  1 SMITH      12,000.00no       0\n"
       "  5: ADAMS\n"
       "  2 SMITH      12,000.00no       0\n"
       "  5: ADAMS\n"
       "  3 SMITH      12,000.00no       0\n"
       "  5: ADAMS\n"
       "  4 JONES         999.00no       0\n"
       "  5: ADAMS\n"
       "  5 JONES         999.00no       0\n"
       "  5: ADAMS\n"
       "  6          9    999.00yes   1009\n"
       "  5: ADAMS\n"
       "  7          9    999.00yes   1009\n"
       "  5: ADAMS\n"
       "  8 BROWN          50.50no       0\n"
       "  5: ADAMS\n"
       "  9 BROWN          50.50no       0\n"
       "  5: ADAMS\n"
       " 10 BROWN          50.50no       0\n"
       "  5: ADAMS\n"
       " 11 SMYTHE         -3.00no       0\n"
       "  5: ADAMS\n"
       " 12 SMYTHE         -3.00no       0\n"
       "  5: ADAMS\n"
       " 13 ADAMS         999.00no       0\n"
       "  5: ADAMS\n"
       " 14 ADAMS         999.00no       0\n"
       "  5: ADAMS\n"
       " 15 SMITH      12,000.00no       0\n"
       "  5: ADAMS\n"
       " 16 SMITH      12,000.00no       0\n"
       "  5: ADAMS\n"
       "sum 80,125.50\n"},
      {"the record deleted between",
       report("",
              "    test del keep ( var ono const 4 eq )\n"
              "del:\n    delete cust\n"
              "keep:\n"),
       "  1 SMITH      12,000.00no       0\n"
       "  2 SMITH      12,000.00no       0\n"
       "  3 SMITH      12,000.00no       0\n"
       "  4 JONES         999.00no       0\n"
       "  5          2    999.00yes   1009\n"
       "  6          9    999.00yes   1009\n"
       "  7          9    999.00yes   1009\n"
       "  8 BROWN          50.50no       0\n"
       "  9 BROWN          50.50no       0\n"
       " 10 BROWN          50.50no       0\n"
       " 11 SMYTHE         -3.00no       0\n"
       " 12 SMYTHE         -3.00no       0\n"
       " 13 ADAMS         999.00no       0\n"
       " 14 ADAMS         999.00no       0\n"
       " 15 SMITH      12,000.00no       0\n"
       " 16 SMITH      12,000.00no       0\n"
       "sum 63,142.50\n"},
      {"the missing key inserted between",
       report("",
              "    test ins keep ( var ono const 6 eq )\n"
              "ins:\n    assign custno ( const 9 )\n    assign name ( str \"NEW\" )\n    insert cust\n"
              "keep:\n"),
       "  1 SMITH      12,000.00no       0\n"
       "  2 SMITH      12,000.00no       0\n"
       "  3 SMITH      12,000.00no       0\n"
       "  4 JONES         999.00no       0\n"
       "  5 JONES         999.00no       0\n"
       "  6          9    999.00yes   1009\n"
       "  7 NEW           999.00no       0\n"
       "  8 BROWN          50.50no       0\n"
       "  9 BROWN          50.50no       0\n"
       " 10 BROWN          50.50no       0\n"
       " 11 SMYTHE         -3.00no       0\n"
       " 12 SMYTHE         -3.00no       0\n"
       " 13 ADAMS         999.00no       0\n"
       " 14 ADAMS         999.00no       0\n"
       " 15 SMITH      12,000.00no       0\n"
       " 16 SMITH      12,000.00no       0\n"
       "sum 65,140.50\n"},
      {"a footing on the file's name",
       report("    check cust 0 0 f1 end fields var name\n"
              "    print value ( str \"  -- \" )\n    print value ( var name )\n    print nl\n"
              "    return\n"
              "f1:\n",
              ""),
       "  1 SMITH      12,000.00no       0\n"
       "  2 SMITH      12,000.00no       0\n"
       "  3 SMITH      12,000.00no       0\n"
       "  4   -- SMITH\n"
       "JONES         999.00no       0\n"
       "  5 JONES         999.00no       0\n"
       "  6   -- JONES\n"
       "         9    999.00yes   1009\n"
       "  7   -- JONES\n"
       "         9    999.00yes   1009\n"
       "  8 BROWN          50.50no       0\n"
       "  9 BROWN          50.50no       0\n"
       " 10 BROWN          50.50no       0\n"
       " 11 SMYTHE         -3.00no       0\n"
       " 12 SMYTHE         -3.00no       0\n"
       " 13 ADAMS         999.00no       0\n"
       " 14 ADAMS         999.00no       0\n"
       " 15 SMITH      12,000.00no       0\n"
       " 16 SMITH      12,000.00no       0\n"
       "sum 64,141.50\n"},
      {"a heading that changes a field",
       report("    check cust 0 0 h1 start fields var name\n"
              "    assign balance ( const 7 )\n"
              "    return\n"
              "h1:\n",
              ""),
       "  1 SMITH           7.00no       0\n"
       "  2 SMITH      12,000.00no       0\n"
       "  3 SMITH      12,000.00no       0\n"
       "  4 JONES           7.00no       0\n"
       "  5 JONES         999.00no       0\n"
       "  6          9    999.00yes   1009\n"
       "  7          9    999.00yes   1009\n"
       "  8 BROWN           7.00no       0\n"
       "  9 BROWN          50.50no       0\n"
       " 10 BROWN          50.50no       0\n"
       " 11 SMYTHE          7.00no       0\n"
       " 12 SMYTHE         -3.00no       0\n"
       " 13 ADAMS           7.00no       0\n"
       " 14 ADAMS         999.00no       0\n"
       " 15 SMITH           7.00no       0\n"
       " 16 SMITH      12,000.00no       0\n"
       "sum 64,183.50\n"},
      {"the file read on in key order after each lookup",
       report("    select all cust sel 0 0 order\n"
              "order:\n"
              "    .sort var custno asc\n"
              "sel:\n"
              "    open cust\n",
              "    read cust\n"
              "    print value ( str \"  then \" )\n    print value ( var name )\n    print nl\n"),
       "  1 SMITH      12,000.00no       0\n"
       "  then JONES\n"
       "  2 SMITH      12,000.00no       0\n"
       "  then JONES\n"
       "  3 SMITH      12,000.00no       0\n"
       "  then JONES\n"
       "  4 JONES         999.00no       0\n"
       "  then BROWN\n"
       "  5 JONES         999.00no       0\n"
       "  then BROWN\n"
       "  6          9     50.50yes   1009\n"
       "  then BROWN\n"
       "  7          9     50.50yes   1009\n"
       "  then BROWN\n"
       "  8 BROWN          50.50no       0\n"
       "  then SMYTHE\n"
       "  9 BROWN          50.50no       0\n"
       "  then SMYTHE\n"
       " 10 BROWN          50.50no       0\n"
       "  then SMYTHE\n"
       " 11 SMYTHE         -3.00no       0\n"
       "  then ADAMS\n"
       " 12 SMYTHE         -3.00no       0\n"
       "  then ADAMS\n"
       " 13 ADAMS         999.00no       0\n"
       "  then ADAMS\n"
       " 14 ADAMS         999.00no       0\n"
       "  then ADAMS\n"
       " 15 SMITH      12,000.00no       0\n"
       "  then JONES\n"
       " 16 SMITH      12,000.00no       0\n"
       "  then JONES\n"
       "sum 83,226.50\n"},
      {"the file read on by its key after each lookup",
       report("    select all cust sel c t 0\n"
              "c:\n    .expr ( var custno const 2 eq )\n"
              "t:\n    .node eq k v\nk:\n    .leaf var custno\nv:\n    .leaf const 2\n"
              "sel:\n"
              "    open cust\n",
              "    read cust\n"
              "    print value ( str \"  then \" )\n    print value ( var name )\n"
              "    print len ( eof cust ) ( const 4 )\n    print nl\n"),
       "  1 SMITH      12,000.00no       0\n"
       "  then SMITHyes \n"
       "  2 SMITH      12,000.00no       0\n"
       "  then SMITHyes \n"
       "  3 SMITH      12,000.00no       0\n"
       "  then SMITHyes \n"
       "  4 JONES         999.00no       0\n"
       "  then JONESyes \n"
       "  5 JONES         999.00no       0\n"
       "  then JONESyes \n"
       "  6          9    999.00yes   1009\n"
       "  then JONESyes \n"
       "  7          9    999.00yes   1009\n"
       "  then JONESyes \n"
       "  8 BROWN          50.50no       0\n"
       "  then BROWNyes \n"
       "  9 BROWN          50.50no       0\n"
       "  then BROWNyes \n"
       " 10 BROWN          50.50no       0\n"
       "  then BROWNyes \n"
       " 11 SMYTHE         -3.00no       0\n"
       "  then SMYTHEyes \n"
       " 12 SMYTHE         -3.00no       0\n"
       "  then SMYTHEyes \n"
       " 13 ADAMS         999.00no       0\n"
       "  then ADAMSyes \n"
       " 14 ADAMS         999.00no       0\n"
       "  then ADAMSyes \n"
       " 15 SMITH      12,000.00no       0\n"
       "  then SMITHyes \n"
       " 16 SMITH      12,000.00no       0\n"
       "  then SMITHyes \n"
       "sum 65,140.50\n"},
  };
  // The cases are independent of each other and may stand in any order, because nothing is carried
  // from one pass to the next.
  for (const Case& c : cases) {
    // The checks below are shared by the whole table, so a failure needs the case's name to tell
    // which report it came from.
    SCOPED_TRACE(c.name);
    // A new sandbox for each case is needed because some reports update, delete from or insert
    // into cust. With shared files, the case after the delete would no longer find JONES.
    ZarSandbox box;
    // The lookup of ocust goes by cust's key, custno. The names given to the data files here must
    // agree with the path= entries in tables().
    box.make_data_file("cust", kCustSchema, kCustomers);
    box.make_data_file("orders", kOrdersSchema, kOrders);
    box.assemble("r.rpt", c.report);
    // These runs pass their own page options instead of those of paged(), and the expected texts
    // hold no blank lines to fill a page.
    RunResult r = box.run({"-l0", "-t0", "-b-1", "-w200", "r.rpt"});
    // The failed lookups of customer 9 show up as error 1009 in the report's own output. They
    // neither write to the error output nor change the exit status.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The output is compared as a whole, so a footing that runs once too often or a wrong sum
    // fails the case even when the order lines are right.
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
}  // namespace repeated_lookup
}  // namespace select_e2e
