// Reports whose records are decoded once when no footing runs between the
// read and the record becoming current: what every statement sees must be
// what it saw when each record was decoded twice. Footings that see the
// last record of a group and headings the first of the next, footings and
// headings that change fields (an element of an array too), totals that
// reset, a field changed and updated before the next read and the file
// read again, a field whose value is reset when a footing copies it, and
// records that a selection condition or an index range let through, the
// condition's test having decoded them (once with a lookup into the same
// file in the condition, which reads another record there).
#include <gtest/gtest.h>

#include <string>

#include "e2e/data/data_reports.h"
#include "support/customer_file.h"
#include "support/zar_run.h"

namespace data_e2e {
namespace {

const std::string kSchema =
    customer_schema("access indexed\n", "field since date\nfield tags char 3[2]\n", "key id\nindex city\n");

const char kCsv[] =
    "id,name,city,balance,since,tags[1],tags[2]\n"
    "1,Alice,Berlin,10.00,01/15/90,ab,cd\n"
    "3,Carol,Berlin,30.50,03/10/92,ef,gh\n"
    "2,Bob,Paris,20.25,02/01/91,ij,kl\n"
    "5,Eve,Paris,1234.56,12/31/99,mn,op\n"
    "4,Dave,Rome,5.00,,qr,st\n"
    "6,Frank,Rome,-7.25,07/04/88,uv,wx\n";

std::string tables(const char* city_flags = "") {
  return std::string(
             "file _parmf\n"
             "file cust path=\"cust\" flags=1\n"
             "var id\nvar name\nvar city") +
         city_flags +
         "\nvar balance flags=b\nvar since\nvar tags\n"
         "file _varf\n"
         "var sum type=money flags=t total=balance\n"
         "var all type=money flags=r total=balance\n";
}

const char kBody[] =
    "    print len ( var id ) ( const 3 )\n"
    "    print value ( str \" \" )\n"
    "    print len ( var name ) ( const 10 )\n"
    "    print len ( var city ) ( const 8 )\n"
    "    print len ( var balance ) ( const 9 )\n"
    "    print value ( str \" \" )\n"
    "    print value ( var since )\n"
    "    print value ( str \" \" )\n"
    "    print value ( elem tags ( const 1 ) )\n"
    "    print value ( elem tags ( const 2 ) )\n"
    "    print nl\n";

// Reads every record by the primary key and prints it with kBody.
std::string reading(const std::string& before_loop, const std::string& after_loop = "") {
  return before_loop + "loop:\n    read cust\n    test done more ( eof cust )\nmore:\n" + kBody +
         "    goto loop\ndone:\n" + after_loop + "    end\n";
}

// Every record that satisfies the condition, with the footing of kFooting;
// tree is the condition's tree (its first node's lines).
const char kFooting[] =
    "main:\n"
    "    check cust 0 0 f1 end fields var city\n"
    "    print value ( str \"-- \" )\n    print value ( var city )\n"
    "    print value ( str \" \" )\n    print value ( var name )\n"
    "    print value ( str \" sum \" )\n    print value ( var sum )\n    print nl\n"
    "    return\n"
    "f1:\n";

std::string selecting(const std::string& condition, const std::string& tree) {
  return tables() + kFooting + "    select all cust next cond tree 0\ncond:\n    .expr " + condition +
         "\ntree:\n" + tree +
         "next:\n    open cust\n"
         "loop:\n    test done more ( eof cust )\n"
         "more:\n" +
         kBody +
         "    read cust\n    goto loop\n"
         "done:\n    print value ( str \"all \" )\n    print value ( var all )\n    print nl\n    end\n";
}

struct Case {
  const char* name;
  std::string report;
  const char* out;
};

TEST(DataReadOnce, EveryStatementSeesWhatTwoDecodesShowedIt) {
  const Case cases[] = {
      {"footings see the last record of a group, headings the first of the next",
       tables() + reading("main:\n"
                          "    check cust 0 0 h1 start fields var city\n"
                          "    print value ( str \"== \" )\n    print value ( var city )\n"
                          "    print value ( str \" from \" )\n    print value ( var name )\n    print nl\n"
                          "    return\n"
                          "h1:\n"
                          "    check cust 0 0 f1 end fields var city\n"
                          "    print value ( str \"-- \" )\n    print value ( var city )\n"
                          "    print value ( str \" to \" )\n    print value ( var name )\n"
                          "    print value ( str \" \" )\n    print value ( elem tags ( const 2 ) )\n"
                          "    print value ( str \" sum \" )\n    print value ( var sum )\n    print nl\n"
                          "    return\n"
                          "f1:\n",
                          "    print value ( str \"all \" )\n    print value ( var all )\n    print nl\n"),
       "== Berlin from Alice\n"
       "  1 Alice     Berlin      10.00 01/15/90 abcd\n"
       "  3 Carol     Berlin      30.50 03/10/92 efgh\n"
       "-- Berlin to Carol gh sum 40.50\n"
       "== Paris from Bob\n"
       "  2 Bob       Paris       20.25 02/01/91 ijkl\n"
       "  5 Eve       Paris    1,234.56 12/31/99 mnop\n"
       "-- Paris to Eve op sum 1,254.81\n"
       "== Rome from Dave\n"
       "  4 Dave      Rome         5.00  qrst\n"
       "  6 Frank     Rome        -7.25 07/04/88 uvwx\n"
       "-- Rome to Frank wx sum -2.25\n"
       "all 1,293.06\n"},
      // The footing's assignments go the way of any change of a field: the
      // record read next shows what they left in its slots.
      {"a footing and a heading change fields",
       tables() + reading("main:\n"
                          "    check cust 0 0 h1 start fields var city\n"
                          "    assign since ( const 0 )\n"
                          "    print value ( str \"== \" )\n    print value ( var city )\n    print nl\n"
                          "    return\n"
                          "h1:\n"
                          "    check cust 0 0 f1 end fields var city\n"
                          "    print value ( str \"-- \" )\n    print value ( var name )\n    print nl\n"
                          "    assign name ( str \"Changed\" )\n"
                          "    assign balance ( var balance const 100 add )\n"
                          "    assignel tags ( const 1 ) ( str \"zz\" )\n"
                          "    return\n"
                          "f1:\n"),
       "== Berlin\n"
       "  1 Alice     Berlin      10.00 0 abcd\n"
       "  3 Carol     Berlin      30.50 03/10/92 efgh\n"
       "-- Carol\n"
       "== Paris\n"
       "  2 Bob       Paris       30.50 0 ijkl\n"
       "  5 Eve       Paris    1,234.56 12/31/99 mnop\n"
       "-- Eve\n"
       "== Rome\n"
       "  4 Dave      Rome     1,234.56 0 qrst\n"
       "  6 Frank     Rome        -7.25 07/04/88 uvwx\n"
       "-- Frank\n"},
      // A footing at the end of each city; every record is changed and
      // updated, then the file is read again from its start.
      {"fields changed and updated, the file read again",
       tables() + "main:\n"
                  "    check cust 0 0 f1 end fields var city\n"
                  "    print value ( str \"-- \" )\n    print value ( var balance )\n    print nl\n"
                  "    return\n"
                  "f1:\n"
                  "loop:\n    read cust\n    test second more ( eof cust )\n"
                  "more:\n"
                  "    assign balance ( var balance const 1 add )\n"
                  "    assign name ( str \"Upd\" )\n"
                  "    update cust\n" +
           kBody +
           "    goto loop\n"
           "second:\n    open cust\n"
           "again:\n    test done more2 ( eof cust )\n"
           "more2:\n" +
           kBody +
           "    read cust\n    goto again\n"
           "done:\n    end\n",
       "  1 Upd       Berlin      11.00 01/15/90 abcd\n"
       "  3 Upd       Berlin      31.50 03/10/92 efgh\n"
       "-- 31.50\n"
       "  2 Upd       Paris       21.25 02/01/91 ijkl\n"
       "  5 Upd       Paris    1,235.56 12/31/99 mnop\n"
       "-- 1,235.56\n"
       "  4 Upd       Rome         6.00  qrst\n"
       "  6 Upd       Rome        -6.25 07/04/88 uvwx\n"
       "-- -6.25\n"
       "  1 Upd       Berlin      11.00 01/15/90 abcd\n"
       "  3 Upd       Berlin      31.50 03/10/92 efgh\n"
       "  2 Upd       Paris       21.25 02/01/91 ijkl\n"
       "  5 Upd       Paris    1,235.56 12/31/99 mnop\n"
       "  4 Upd       Rome         6.00  qrst\n"
       "  6 Upd       Rome        -6.25 07/04/88 uvwx\n"
       "-- -6.25\n"},
      // The footing's copy of the incoming city zeroes it: the record shows
      // no city.
      {"a field reset when a footing copies it",
       tables(" flags=t") + reading("main:\n"
                                    "    check cust 0 0 f1 end fields var city\n"
                                    "    print value ( str \"-- \" )\n    print value ( var name )\n    print nl\n"
                                    "    return\n"
                                    "f1:\n"),
       "  1 Alice                 10.00 01/15/90 abcd\n"
       "-- Alice\n"
       "  3 Carol                 30.50 03/10/92 efgh\n"
       "-- Carol\n"
       "  2 Bob                   20.25 02/01/91 ijkl\n"
       "-- Bob\n"
       "  5 Eve                1,234.56 12/31/99 mnop\n"
       "-- Eve\n"
       "  4 Dave                   5.00  qrst\n"
       "-- Dave\n"
       "  6 Frank                 -7.25 07/04/88 uvwx\n"
       "-- Frank\n"},
      // The condition's test decodes each record; the record it keeps is
      // not decoded again.
      {"records that satisfy a selection condition",
       selecting("( var balance const 15 gt )", "    .node gt k v\nk:\n    .leaf var balance\nv:\n    .leaf const 15\n"),
       "  3 Carol     Berlin      30.50 03/10/92 efgh\n"
       "-- Berlin Carol sum 30.50\n"
       "  2 Bob       Paris       20.25 02/01/91 ijkl\n"
       "  5 Eve       Paris    1,234.56 12/31/99 mnop\n"
       "-- Paris Eve sum 1,254.81\n"
       "all 1,285.31\n"},
      // Read by the city index from a lower bound: the range check decodes.
      {"records of an index range",
       selecting("( var city str \"P\" ge )", "    .node ge k v\nk:\n    .leaf var city\nv:\n    .leaf str \"P\"\n"),
       "  2 Bob       Paris       20.25 02/01/91 ijkl\n"
       "  5 Eve       Paris    1,234.56 12/31/99 mnop\n"
       "-- Paris Eve sum 1,254.81\n"
       "  4 Dave      Rome         5.00  qrst\n"
       "  6 Frank     Rome        -7.25 07/04/88 uvwx\n"
       "-- Rome Frank sum -2.25\n"
       "all 1,252.56\n"},
      // The condition looks up the next customer in the same file: the
      // lookup reads into the record under test, which must then be
      // decoded again.
      {"a condition that looks up a record of its own file",
       selecting("( var id const 1 add lookup var name str \"Eve\" ne )",
                 "    .node ne k v\nk:\n    .leaf var name\nv:\n    .leaf str \"Eve\"\n"),
       "  2 Bob       Paris       20.25 02/01/91 ijkl\n"
       "-- Rome Frank sum 40.50\n"
       "  6 Frank     Rome        -7.25 07/04/88 uvwx\n"
       "-- Rome Frank sum 26.00\n"
       "all 26.00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZarSandbox box;
    box.make_data_file("cust", kSchema, kCsv);
    box.assemble("r.rpt", c.report);
    RunResult r = box.run({"-t1", "-l40", "-b40", "r.rpt"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, page(c.out, 40));
  }
}

}  // namespace
}  // namespace data_e2e
