// Reports that choose and sort records and look records up by key, over
// data files made with zdb: FOR EACH with WHERE and ORDER BY (the work
// file and zsort), subtotals per group, a keyed lookup in a heading, and
// SELECT FIRST with its Eof test.
#include <gtest/gtest.h>

#include "zrc_harness.h"

namespace {

const char kCustomersSchema[] = R"(file customers
access indexed
field custno  long
field name    char 20
field city    char 12
field balance money
key custno
index city custno
)";
const char kInvoicesSchema[] = R"(file invoices
access indexed
field invoice  long
field customer long
field issued   date
field amount   money
key invoice
index customer invoice
)";

void load(const ZarSandbox& box, const std::string& file, const std::string& csv) {
  box.write_text(file + ".csv", csv);
  RunResult r = box.run_program(ZDB_EXECUTABLE, {"load", file, file + ".csv"});
  ASSERT_EQ(r.status, 0) << r.err;
}

void sample(const ZarSandbox& box) {
  make_data_file(box, kCustomersSchema);
  make_data_file(box, kInvoicesSchema);
  load(box, "customers",
       "custno,name,city,balance\n1,Smith & Co,Oslo,120.00\n2,Jones Ltd,Bergen,-15.50\n3,Brown AS,Oslo,0.00\n");
  load(box, "invoices",
       "invoice,customer,issued,amount\n101,2,01/05/2026,250.00\n102,1,01/07/2026,99.99\n103,1,01/09/2026,400.00\n"
       "104,3,01/02/2026,120.00\n105,2,01/03/2026,100.00\n106,1,01/02/2026,180.00\n107,9,01/01/2026,300.00\n");
}

// The report the language's tutorial leads to, over the two files.
TEST(ZrcSelect, GroupedReportWithConditionSortSubtotalsAndLookup) {
  ZarSandbox box;
  sample(box);
  RunResult r = compile_and_run(box, R"zr(FILE invoices
FILE customers FIELDS name, city
TOTAL subtotal = SUM(amount)
TOTAL grand = RUNNING SUM(amount)
VAR count INTEGER

PAGE HEADING
  PRINT "Invoices of 100.00 or more", TAB(40), "Page ", $page
  PRINT
END
HEADING OF customer
  PRINT customer:6, "  ", customers[customer].name;
  IF EOF(customers) THEN
    PRINT " (not a customer)"
  ELSE
    PRINT " (", customers.city, ")"
  END
END
FOOTING OF customer
  PRINT TAB(30), subtotal USING "###,##0.00"
END
REPORT FOOTING
  PRINT count:6, " invoices", TAB(30), grand USING "###,##0.00"
END

count = 0
FOR EACH invoices WHERE amount >= 100 ORDER BY customer, issued DESC
  PRINT TAB(9), invoice:6, "  ", issued, TAB(30), amount USING "###,##0.00"
  count = count + 1
END
)zr",
                                {"-t1", "-b30", "-l30"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, page("Invoices of 100.00 or more             Page 1\n"
                        "\n"
                        "     1  Smith & Co (Oslo)\n"
                        "           103  01/09/2026       400.00\n"
                        "           106  01/02/2026       180.00\n"
                        "                                 580.00\n"
                        "     2  Jones Ltd (Bergen)\n"
                        "           101  01/05/2026       250.00\n"
                        "           105  01/03/2026       100.00\n"
                        "                                 350.00\n"
                        "     3  Brown AS (Oslo)\n"
                        "           104  01/02/2026       120.00\n"
                        "                                 120.00\n"
                        "     9  9 (not a customer)\n"
                        "           107  01/01/2026       300.00\n"
                        "                                 300.00\n"
                        "     6 invoices                1,350.00\n",
                        30));
}

// SELECT FIRST makes the record current at once; EOF tells when none is.
TEST(ZrcSelect, SelectFirstAndItsEofTest) {
  ZarSandbox box;
  sample(box);
  RunResult r = compile_and_run(box, R"zr(FILE customers
VAR want INTEGER
want = 2
WHILE want <= 4
  SELECT FIRST customers WHERE custno = want
  IF EOF(customers) THEN
    PRINT want, ": none"
  ELSE
    PRINT want, ": ", name, " in ", city
  END
  want = want + 2
END
FOR EACH customers WHERE city = "Oslo" ORDER BY name
  PRINT name
END
)zr",
                                {"-t1", "-b10", "-l10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, page("2: Jones Ltd in Bergen\n4: none\nBrown AS\nSmith & Co\n", 10));
}

// Totals of a whole array field (an array of sums) and of one element, a
// lookup of an array element, and a sort by an element.
TEST(ZrcSelect, ArrayTotalsElementLookupsAndSortByAnElement) {
  ZarSandbox box;
  make_data_file(box, "file months\naccess indexed\nfield id long\nfield sales money[3]\nkey id\n");
  load(box, "months", "id,sales[1],sales[2],sales[3]\n1,10,20,30\n2,1,2,3\n3,5,50,0\n");
  RunResult r = compile_and_run(box, R"zr(FILE months
FILE again "months" FIELDS id
TOTAL each = RUNNING SUM(sales)
TOTAL second = RUNNING SUM(sales[2])
FOR EACH months ORDER BY sales[3] DESC
  PRINT months.id, " ", sales[1]:6:2, " ", again[months.id].sales[2]:6:2
END
PRINT each[1]:6:2, each[2]:7:2, each[3]:7:2, " ", second:7:2
)zr",
                                {"-t1", "-b10", "-l10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, page("1  10.00  20.00\n2   1.00   2.00\n3   5.00  50.00\n 16.00  72.00  33.00   72.00\n", 10));
}

}  // namespace
