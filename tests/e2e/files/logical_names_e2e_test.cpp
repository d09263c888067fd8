// A report that names its data file by logical name: the data base
// directory (made with zdb from the schemas in examples/directories) gives
// the file's place and its transaction log; the report's changes are read
// back from the log with `zdb log`.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "support/zar_run.h"

namespace {

std::string source_file(const std::string& relative) {
  std::ifstream in(std::string(ZAR_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char kSchema[] =
    "file customers\naccess indexed\n"
    "field custno long\nfield name char 8\nfield balance money\n"
    "key custno\n";

const char kCustomers[] =
    "custno,name,balance\n"
    "1,Alice,10.00\n"
    "2,Bob,20.00\n"
    "3,Carol,0.00\n";

// Reads every customer: Bob's balance grows (UPDATE), Carol's account,
// with nothing owed, is closed (DELETE); then Dave is added (INSERT).
std::string report(const std::string& path) {
  return "file _parmf\nfile customers path=\"" + path +
         "\" flags=1\n"
         "var custno\nvar name\nvar balance\n"
         "file _varf\n"
         R"(main:
    open @1 customers
next:
    test @2 done seen (eof customers)
seen:
    print @3 value (var name)
    print @4 nl
    test @5 grow other (var custno const 2 eq)
grow:
    assign @6 balance (var balance const 5 add)
    update @7 customers
    goto @8 following
other:
    test @9 close following (var balance const 0 eq)
close:
    delete @10 customers
following:
    read @11 customers
    goto @12 next
done:
    assign @20 custno (const 4)
    assign @21 name (str "Dave")
    assign @22 balance (const 7.5)
    insert @23 customers
    test @24 failed inserted (error customers)
failed:
    print @25 value (str "insert failed")
    print @26 nl
inserted:
    end @27
)";
}

// The log's listing with every time written as TIME and the file identity
// as ID; the identity must be the same in every record of the file.
std::string masked(const std::string& listing) {
  static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  static const std::regex file(R"(file=(\d+))");
  std::string first;
  for (std::sregex_iterator i(listing.begin(), listing.end(), file), end; i != end; ++i) {
    if (first.empty()) first = (*i)[1];
    EXPECT_EQ((*i)[1].str(), first) << "one file, two identities";
  }
  return std::regex_replace(std::regex_replace(listing, time, "TIME"), file, "file=ID");
}

// The data base `shop` keeps its files in the folder shop and its log in
// shop/journal; its logical file customers is logged.
void make_directory(ZarSandbox& box) {
  box.set_env("TESRA", box.path("lib"));
  mkdir(box.path("lib").c_str(), 0700);
  mkdir(box.path("lib/dbase").c_str(), 0700);
  mkdir(box.path("shop").c_str(), 0700);
  EXPECT_EQ(make_data_file_in(box.path("lib/dbase"), "dbase", source_file("examples/directories/dbase.schema"),
                              "name,directory,log\nshop,shop,shop/journal\n"),
            "");
  EXPECT_EQ(make_data_file_in(box.path("lib/dbase"), "lfile", source_file("examples/directories/lfile.schema"),
                              "database,logical,path,logged\nshop,customers,customers,yes\n"),
            "");
  EXPECT_EQ(make_data_file_in(box.path("shop"), "customers", kSchema, kCustomers), "");
  box.write_text("shop/journal", "");  // the library appends to a log, it does not make one
}

// Images are the records' data parts: custno (4 bytes), name (8), balance
// (a double of cents, as money is kept scaled).
const char kLog[] =
    "run-start TIME op=- file=- rec=- len=0 data=\"\"\n"
    "file-opened TIME op=- file=ID rec=- len=0 data=\"\" base=\"shop\" logical=\"customers\"\n"
    "before TIME op=update file=ID rec=2 len=20 data=\"\\x02\\x00\\x00\\x00Bob     \\x00\\x00\\x00\\x00\\x00@\\x9f@\"\n"
    "after TIME op=update file=ID rec=2 len=20 data=\"\\x02\\x00\\x00\\x00Bob     \\x00\\x00\\x00\\x00\\x00\\x88\\xa3@\"\n"
    "before TIME op=delete file=ID rec=3 len=20 data=\"\\x03\\x00\\x00\\x00Carol   \\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\"\n"
    "after TIME op=insert file=ID rec=4 len=20 data=\"\\x04\\x00\\x00\\x00Dave    \\x00\\x00\\x00\\x00\\x00p\\x87@\"\n"
    "file-closed TIME op=close file=ID rec=0 len=0 data=\"\"\n";

TEST(LogicalNames, ChangesThroughADataBaseDirectoryAreLogged) {
  struct Case {
    const char* path;    // as the report names its file
    const char* dbase;   // DBASE, "" for none
  } cases[] = {{"shop~customers", ""}, {"~customers", "shop"}, {"customers", "shop"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ZarSandbox box;
    make_directory(box);
    if (*c.dbase) box.set_env("DBASE", c.dbase);
    box.assemble("r.rpt", report(c.path));
    RunResult r = box.run({"-t1", "-l10", "-b10", "r.rpt"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Alice\nBob\nCarol\n\n\n\n\n\n\n\n");
    RunResult log = box.run_shell("$ZDB log shop/journal");
    EXPECT_EQ(log.status, 0) << log.err;
    EXPECT_EQ(masked(log.out), kLog);
    RunResult dump = box.run_shell("$ZDB dump shop/customers && $ZDB check shop/customers");
    EXPECT_EQ(dump.status, 0) << dump.out << dump.err;
    EXPECT_EQ(dump.out,
              "custno,name,balance\n1,Alice,10.00\n2,Bob,25.00\n4,Dave,7.50\n"
              "shop/customers: 3 active and 1 deleted records; 1 index, 3 blocks (0 free, 0 unused): "
              "no damage detected\n");
    EXPECT_FALSE(box.exists("customers")) << "the logical name was taken as a plain path";
  }
}

TEST(LogicalNames, AReportThatOnlyReadsLogsNothing) {
  ZarSandbox box;
  make_directory(box);
  box.assemble("r.rpt", "file _parmf\nfile customers path=\"shop~customers\"\nvar name\nfile _varf\n"
                        "main:\n    open @1 customers\n    print @2 value (var name)\n    print @3 nl\n    end @4\n");
  RunResult r = box.run({"-t1", "-l4", "-b4", "r.rpt"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Alice\n\n\n\n");
  EXPECT_EQ(box.read_text("shop/journal"), "");
}

}  // namespace
