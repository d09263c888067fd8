// Keyed lookups end to end: a field of another file fetched by that file's
// primary key inside an expression; hits, misses (the key stays as the
// value), a deleted record, an integer key on a string key field, the
// trace texts of lookups that cannot be made, and a lookup that moves a
// READ loop on.
#include <gtest/gtest.h>

#include "e2e/select/select_reports.h"

namespace select_e2e {
namespace {

const char kOrdersSchema[] = "field ono long\nfield ocust long\n";
const char kCodesSchema[] = "access hashed\nrecords 11\nfield code string 6\nfield label char 9\nkey code\n";

class LookupE2E : public testing::Test {
 protected:
  void SetUp() override {
    box.make_data_file("cust", kCustSchema, kCustomers);
    box.make_data_file("orders", kOrdersSchema, "ono,ocust\n1,3\n2,9\n3,1\n");
    box.make_data_file("codes", kCodesSchema, "code,label\n17,SEVENTEEN\nA1,ALPHA\n");
  }
  RunResult run(const std::string& report, std::vector<std::string> options = {}) {
    box.assemble("r.rpt", report);
    options.push_back("r.rpt");
    return box.run(paged(options));
  }
  ZarSandbox box;
};

std::string tables(const char* cust_flags = "0") {
  return cust_tables(cust_flags) +
         "file orders path=\"orders\"\nvar ono\nvar ocust\n"
         "file codes path=\"codes\"\nvar code\nvar label\n";
}

TEST_F(LookupE2E, HitsAndMisses) {
  // Each order with its customer's name; order 2's customer 9 does not
  // exist, so its number stays as the value and cust is at its end.
  RunResult r = run(tables() +
                    "main:\n"
                    "    read @1 orders\n"
                    "    test @2 done more ( eof orders )\n"
                    "more:\n"
                    "    print @3 len ( var ono ) ( const 2 )\n"
                    "    print @4 value ( str \" \" )\n"
                    "    print @5 len ( var ocust lookup var name ) ( const 10 )\n"
                    "    print @6 len ( eof cust ) ( const 2 )\n"
                    "    print @7 len ( error cust ) ( const 6 )\n"
                    "    print @8 nl\n"
                    "    goto @9 main\n"
                    "done:\n"
                    "    end @10\n");
  // 1009: no record has the key.
  EXPECT_EQ(r.out, page(" 1 BROWN     no     0\n"
                        " 2          9yes  1009\n"
                        " 3 SMITH     no     0\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LookupE2E, IntegerKeyOnAStringKeyField) {
  RunResult r = run(tables() +
                    "main:\n"
                    "    print @1 value ( const 17 lookup var label )\n"
                    "    print @2 nl\n"
                    "    print @3 value ( str \"A1\" lookup var label )\n"
                    "    print @4 nl\n"
                    "    end @5\n");
  EXPECT_EQ(r.out, page("SEVENTEEN\nALPHA\n"));
  EXPECT_EQ(r.status, 0);
}

TEST_F(LookupE2E, DeletedRecordIsNotFound) {
  RunResult r = run(tables("1") +
                    "main:\n"
                    "    select @1 first cust next c t 0\n"
                    "c:\n    .expr ( var custno const 2 eq )\n"
                    "t:\n    .node eq k v\nk:\n    .leaf var custno\nv:\n    .leaf const 2\n"
                    "next:\n"
                    "    delete @2 cust\n"
                    "    print @3 value ( const 2 lookup var name )\n"
                    "    print @4 value ( str \" \" )\n"
                    "    print @5 value ( const 3 lookup var name )\n"
                    "    print @6 nl\n"
                    "    end @7\n");
  EXPECT_EQ(r.out, page("2 BROWN\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  RunResult dump = box.run_shell("$ZDB dump cust");
  EXPECT_EQ(dump.out.find("JONES"), std::string::npos);
}

TEST_F(LookupE2E, LookupInsideAReadLoopMovesTheReadingOn) {
  // At JONES the lookup makes SMYTHE current; the next READ goes on after it.
  RunResult r = run(tables() +
                    "main:\n"
                    "    read @1 cust\n"
                    "    test @2 done more ( eof cust )\n"
                    "more:\n"
                    "    print @3 value ( var name )\n"
                    "    test @4 look skip ( var custno const 2 eq )\n"
                    "look:\n"
                    "    print @5 value ( str \" then \" )\n"
                    "    print @6 value ( const 4 lookup var name )\n"
                    "skip:\n"
                    "    print @7 nl\n"
                    "    goto @8 main\n"
                    "done:\n"
                    "    end @9\n");
  EXPECT_EQ(r.out, page("SMITH\nJONES then SMYTHE\nADAMS\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LookupE2E, ArrayElementAndTheTraceOfLookupsThatCannotBeMade) {
  // codes' key field is not declared by this report; orders has no key.
  RunResult r = run("file _parmf\n" + cust_tables().substr(12) +
                        "file orders path=\"orders\"\nvar ono\nvar ocust\n"
                        "file codes path=\"codes\"\nvar label\n"
                        "main:\n"
                        "    print @1 value ( const 3 lookup elem tags ( const 2 ) )\n"
                        "    print @2 value ( str \" \" )\n"
                        "    print @3 value ( const 5 lookup var ono )\n"
                        "    print @4 value ( str \" \" )\n"
                        "    print @5 value ( const 6 lookup var label )\n"
                        "    print @6 nl\n"
                        "    end @7\n",
                    {"-d"});
  EXPECT_EQ(r.out, page("3 5 6\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, {"lookup", "Invalid", "Key field", "Push", "Subscript", "Value"}),
            "\t\t\tPush constant = 3\n"
            "\t\t\tKeyed lookup on file `cust'\n"
            "\t\t\tPush array element: 4 tags\n"
            "\t\t\tSubscript =\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tValue pushed = 3\n"
            "\t\t\tPush string = ' '\n"
            "\t\t\tPush constant = 5\n"
            "\t\t\tKeyed lookup on file `orders'\n"
            "\t\t\tInvalid indirect lookup\n"
            "\t\t\tPush string = ' '\n"
            "\t\t\tPush constant = 6\n"
            "\t\t\tKeyed lookup on file `codes'\n"
            "\t\t\tKey field for lookup file not declared\n");
}

}  // namespace
}  // namespace select_e2e
