// Reports that change data files: INSERT, UPDATE and DELETE with their
// status flags, checked afterwards with zdb dump and zdb check.
#include <gtest/gtest.h>

#include <string>

#include "e2e/data/data_reports.h"
#include "support/zar_run.h"

namespace data_e2e {
namespace {

const char kFlags[] =
    "    print value ( full cust )\n    print value ( str \" \" )\n"
    "    print value ( error cust )\n    print nl\n";

std::string updating_report() {
  return customer_tables("1") + R"(
main:
    read @1 cust
    test @2 done more ( eof cust )
more:
    test @3 drop keep ( var balance const 10 lt )
drop:
    print @4 value ( str "delete " )
    print @4 value ( var name )
    print @4 value ( str " " )
    delete @4 cust
)" + kFlags + R"(
    goto @5 main
keep:
    assign @6 balance ( var balance const 1 add )
    print @7 value ( str "update " )
    print @7 value ( var name )
    print @7 value ( str " " )
    update @7 cust
)" + kFlags + R"(
    goto @8 main
done:
    assign @9 id ( const 7 )
    assign @9 name ( str "Gina" )
    assign @9 city ( str "Oslo" )
    assign @9 balance ( const 99 )
    print @10 value ( str "insert Gina " )
    insert @10 cust
)" + kFlags + R"(
    end @11
)";
}

TEST(DataChange, InsertUpdateDeleteForEachAccessMethod) {
  // The records are read in record-number order (a hashed file's is its
  // slots'); those below 10 are deleted, the others get 1 more, and Gina
  // is inserted with the values the fields hold then: her since is that of
  // the last record read.
  const std::string in_order =
      "update Alice no 0\nupdate Carol no 0\nupdate Bob no 0\nupdate Eve no 0\n"
      "delete Dave no 0\ndelete Frank no 0\ninsert Gina no 0\n";
  const std::string kept_in_order =
      "id,name,city,balance,since\n"
      "1,Alice,Berlin,11.00,1990-01-15\n"
      "3,Carol,Berlin,31.50,1992-03-10\n"
      "2,Bob,Paris,21.25,1991-02-01\n"
      "5,Eve,Paris,1235.56,1999-12-31\n"
      "7,Gina,Oslo,99.00,1988-07-04\n";
  struct Case {
    const char* method;
    std::string schema;
    std::string out;
    std::string dump;
  } cases[] = {
      {"sequential", sequential_schema(), in_order, kept_in_order},
      {"indexed", indexed_schema(), in_order, kept_in_order},
      {"hashed", hashed_schema(),
       "delete Dave no 0\nupdate Alice no 0\nupdate Eve no 0\nupdate Bob no 0\n"
       "delete Frank no 0\nupdate Carol no 0\ninsert Gina no 0\n",
       "id,name,city,balance,since\n"
       "1,Alice,Berlin,11.00,1990-01-15\n"
       "5,Eve,Paris,1235.56,1999-12-31\n"
       "2,Bob,Paris,21.25,1991-02-01\n"
       "3,Carol,Berlin,31.50,1992-03-10\n"
       "7,Gina,Oslo,99.00,1992-03-10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ZarSandbox box;
    box.make_data_file("cust", c.schema, kCustomers);
    box.assemble("r.rpt", updating_report());
    RunResult r = box.run({"-t1", "-l20", "-b20", "r.rpt"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, page(c.out, 20));
    RunResult check = box.run_shell("$ZDB check cust");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    RunResult dump = box.run_shell("$ZDB dump cust");
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, c.dump);
    EXPECT_EQ(temp_files(box), std::vector<std::string>{});
  }
}

TEST(DataChange, StatusFlagsAfterEachChange) {
  ZarSandbox box;
  box.make_data_file("h", "access hashed\nrecords 3\nfield id long\nfield name char 10\nkey id\n");
  const std::string flags =
      "    print value ( full h )\n    print value ( str \" \" )\n"
      "    print value ( error h )\n    print value ( str \" \" )\n"
      "    print value ( eof h )\n    print nl\n";
  box.assemble("r.rpt", std::string(R"(
file _parmf
file h path="h" flags=1
var id
var name
file _varf
main:
    update @1 h
)") + flags + "    delete @2 h\n" + flags + R"(
loop:
    assign @3 id ( var id const 1 add )
    insert @4 h
    print @5 value ( var id )
    print @5 value ( str " " )
)" + flags + R"(
    test @6 done loop ( var id const 5 ge )
done:
    assign @7 id ( const 2 )
    insert @8 h
)" + flags + "    end @10\n");
  RunResult r = box.run({"-t1", "-l12", "-b12", "r.rpt"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // No record read yet: nothing to update or delete (1014). Three slots
  // take three records; then the file is full (1012), also for a key it
  // holds. The changes never touch the end-of-file state.
  EXPECT_EQ(r.out, page("no 1014 no\n"
                        "no 1014 no\n"
                        "1 no 0 no\n"
                        "2 no 0 no\n"
                        "3 no 0 no\n"
                        "4 yes 1012 no\n"
                        "5 yes 1012 no\n"
                        "yes 1012 no\n",
                        12));
  RunResult dump = box.run_shell("$ZDB dump h");
  EXPECT_EQ(dump.out, "id,name\n3,\n2,\n1,\n");
  EXPECT_EQ(box.run_shell("$ZDB check h").status, 0);
}

TEST(DataChange, AfterDeleteTheValuesStillShowTheDeletedRecord) {
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema(), kCustomers);
  box.assemble("r.rpt", customer_tables("1") + R"(
main:
    read @1 cust
    read @2 cust
    delete @3 cust
    print @4 value ( var name )
    print @4 value ( str " " )
    print @4 value ( error cust )
    print @4 nl
    read @5 cust
    print @6 value ( var name )
    print @6 nl
    end @7
)");
  RunResult r = box.run({"-t1", "-l5", "-b5", "r.rpt"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The read after the delete goes on with the record after the deleted one.
  EXPECT_EQ(r.out, page("Carol 0\nBob\n", 5));
  RunResult dump = box.run_shell("$ZDB dump cust | cut -d, -f2");
  EXPECT_EQ(dump.out, "name\nAlice\nBob\nEve\nDave\nFrank\n");
  EXPECT_EQ(box.run_shell("$ZDB check cust").status, 0);
}

TEST(DataChange, FatalErrorAfterChangesKeepsThemAndCleansUp) {
  // Inserts into an indexed file, then a fatal error: the clean-up closes
  // the file, so the index blocks still cached are written; no temporary
  // file is left and the file checks clean with the new records in it.
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema(), kCustomers);
  box.assemble("r.rpt", customer_tables("1") + R"(
proc deep
main:
    assign @1 id ( var id const 100 add )
    assign @1 city ( str "Zagreb" )
    insert @2 cust
    test @3 go main ( var id const 2000 ge )
go:
    call @4 deep
    end @5
deep:
    call @6 deep
    return @7
)");
  RunResult r = box.run({"-P0", "r.rpt"});
  EXPECT_EQ(r.err, "zar: call stack overflow\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(temp_files(box), std::vector<std::string>{});
  RunResult check = box.run_shell("$ZDB check cust");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("26 active"), std::string::npos) << check.out;
}

TEST(DataChange, ElementOfATextArrayFieldIsAssignedInItsPlace) {
  ZarSandbox box;
  box.make_data_file("ta", "field tags char 4[3]\nfield n integer\n", "tags[1],tags[2],tags[3],n\naaaa,bb,c,1\n");
  box.assemble("r.rpt", R"(
file _parmf
file ta path="ta" flags=1
var tags
var n
file _varf
main:
    read @1 ta
    assignel @2 tags ( const 2 ) ( str "XYZWV" )
    print @3 value ( elem tags ( const 1 ) )
    print @3 value ( str "," )
    print @3 value ( elem tags ( const 2 ) )
    print @3 value ( str "," )
    print @3 value ( elem tags ( const 3 ) )
    print @3 nl
    read @4 ta
    print @5 value ( elem tags ( const 2 ) )
    print @5 nl
    end @6
)");
  RunResult r = box.run({"-t1", "-l3", "-b3", "r.rpt"});
  EXPECT_EQ(r.err, "");  // under the leak checker too: the element took no block of its own
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "aaaa,XYZW,c\nXYZW\n\n");
}

}  // namespace
}  // namespace data_e2e
