// Reports over data files made with zdb, compiled by zrc and run by zar:
// a grouped report with breaks on a field and totals of fields and of an
// array element; INSERT, UPDATE and DELETE with the Error and File-Full
// flags, and what the file holds afterwards.
#include <gtest/gtest.h>

#include "zrc_harness.h"

namespace {

// Builds data files in a sandbox, fills them from CSV text with zdb, and runs reports that read or
// change them. The files must be created before they are loaded, and loaded before the report is
// compiled, because zrc takes the field names from their dictionaries. Results are checked on the
// printed page and, where the report changes records, also in a zdb dump made afterwards.
const char kOrdersSchema[] = R"(file orders
access indexed
field orderno long
field custno  long
field region  char 8
field amount  money
field day     date
field sales   money[3]
key orderno
)";

// Rows of one region stand together because the report has no ORDER BY and a break comes whenever
// region differs from the record before. Customer 1 appears in both regions, so grouping by the
// wrong field would show.
const char kOrders[] = R"(orderno,custno,region,amount,day,sales[1],sales[2],sales[3]
1,1,NORTH,150.00,01/02/2026,1,2,3
2,2,NORTH,80.00,01/03/2026,0,0,0
3,3,SOUTH,200.00,01/04/2026,4,5,6
4,1,SOUTH,120.50,01/05/2026,1,1,1
)";

// gtest's ASSERT macros return from the enclosing function, so this must return void, and a
// failure here ends load but not the test that called it.
void load(const ZarSandbox& box, const std::string& file, const std::string& csv) {
  box.write_text(file + ".csv", csv);
  RunResult r = box.run_program(ZDB_EXECUTABLE, {"load", file, file + ".csv"});
  ASSERT_EQ(r.status, 0) << r.err;
}

TEST(ZrcData, GroupsWithFieldBreaksAndTotals) {
  ZarSandbox box;
  make_data_file(box, kOrdersSchema);
  load(box, "orders", kOrders);
  RunResult r = compile_and_run(box, R"(FILE orders
TOTAL region_sum = SUM(amount)
TOTAL grand = RUNNING SUM(amount)
TOTAL s2 = SUM(sales[2])
HEADING OF region
  PRINT "Region ", region
END
FOOTING OF region
  PRINT TAB(10), "total ", region_sum:10:2, " s2 ", s2
END
REPORT FOOTING
  PRINT "grand ", grand:10:2
END
FOR EACH orders
  PRINT orderno:4, custno:4, " ", amount:10:2, " ", day, " ", sales[1]
END
)",
                                {"-t1", "-b20", "-l20"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // NORTH sums 150 + 80 = 230.00 and its sales[2] 2 + 0 = 2.00; both restart for SOUTH, while the
  // running grand total carries on to 230 + 320.50 = 550.50.
  EXPECT_EQ(r.out, page("Region NORTH\n"
                        "   1   1     150.00 01/02/2026 1.00\n"
                        "   2   2      80.00 01/03/2026 0.00\n"
                        "         total     230.00 s2 2.00\n"
                        "Region SOUTH\n"
                        "   3   3     200.00 01/04/2026 4.00\n"
                        "   4   1     120.50 01/05/2026 1.00\n"
                        "         total     320.50 s2 6.00\n"
                        "grand     550.50\n",
                        20));
}

TEST(ZrcData, InsertUpdateDeleteWithTheirFlags) {
  ZarSandbox box;
  // The file has room for two records, so the third INSERT of the loop is the one that must fail
  // and raise the File-Full flag.
  make_data_file(box, "file tiny\naccess hashed\nrecords 2\nfield id long\nfield qty integer\nkey id\n");
  RunResult r = compile_and_run(box, R"(FILE tiny FOR UPDATE
VAR i INTEGER
i = 1
WHILE i <= 3
  id = i * 10
  qty = i
  INSERT tiny
  PRINT "insert ", id, ": error ", ERROR(tiny), " full ", FULL(tiny)
  i = i + 1
END
FOR EACH tiny
  qty = qty + 100
  UPDATE tiny
  PRINT "updated ", id, " to ", qty, ": error ", ERROR(tiny)
END
OPEN tiny
DELETE tiny
PRINT "deleted: error ", ERROR(tiny), " eof ", EOF(tiny)
)",
                                {"-t1", "-b20", "-l20"});
  // The refused INSERT does not stop the report: it sees the failure only through ERROR and FULL,
  // and still ends with status 0.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, page("insert 10: error 0 full no\n"
                        "insert 20: error 0 full no\n"
                        "insert 30: error 1012 full yes\n"
                        "updated 10 to 101: error 0\n"
                        "updated 20 to 102: error 0\n"
                        "deleted: error 0 eof no\n",
                        20));
  // OPEN made the first record, id 10, current for DELETE. What remains shows that the update of
  // 20 reached the file and that 30 never did.
  RunResult dump = box.run_program(ZDB_EXECUTABLE, {"dump", "tiny"});
  EXPECT_EQ(dump.out, "id,qty\n20,102\n");
}

}  // namespace

namespace {

// A file declared by logical name: the data base directory in the library
// directory names the file, at compile time as when the report runs.
TEST(ZrcData, FilesByLogicalName) {
  ZarSandbox box;
  const std::string lib = box.dir() + "/lib";
  box.set_env("TESRA", lib);
  // The default data base: it lets the plain name "parts" in the second FILE line find the same
  // file as "stock~parts".
  box.set_env("DBASE", "stock");
  const std::string sources = std::string(ZAR_SOURCE_DIR) + "/examples/directories/";
  box.write_text("dbase.csv", "name,directory,log\nstock," + box.dir() + "/db,\n");
  // Together with dbase.csv this leads from stock~parts to the directory db and the path parts in
  // it, where the data file is made below.
  box.write_text("lfile.csv", "database,logical,path,logged\nstock,parts,parts,no\n");
  const std::vector<std::vector<std::string>> steps = {
      {"create", sources + "dbase.schema", "lib/dbase/dbase"}, {"create", sources + "lfile.schema", "lib/dbase/lfile"},
      {"load", "lib/dbase/dbase", "dbase.csv"},                {"load", "lib/dbase/lfile", "lfile.csv"}};
  ASSERT_EQ(system(("mkdir -p " + lib + "/dbase " + box.dir() + "/db").c_str()), 0);
  for (const auto& step : steps) {
    RunResult r = box.run_program(ZDB_EXECUTABLE, step);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  make_data_file(box, "file db/parts\nfield code char 4\nfield qty integer\n");
  box.write_text("parts.csv", "code,qty\nA1,3\nB2,5\n");
  ASSERT_EQ(box.run_program(ZDB_EXECUTABLE, {"load", "db/parts", "parts.csv"}).status, 0);
  RunResult r = compile_and_run(box, R"(FILE parts "stock~parts"
FILE same "parts" FIELDS qty
FOR EACH parts
  PRINT code, " ", parts.qty
END
FOR EACH same
  PRINT same.qty
END
)",
                                {"-t1", "-b10", "-l10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, page("A1 3\nB2 5\n3\n5\n", 10));
}

}  // namespace
