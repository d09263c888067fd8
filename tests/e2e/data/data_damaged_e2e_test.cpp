// Reports over damaged or odd data files: a data file cut inside a record,
// a missing or emptied index file, an emptied dictionary, a file without
// records, a record too large to lay out, and a report whose fields were
// declared with other types than the dictionary now gives. Each gives a
// clear message or the status flags, never a crash, and leaves no
// temporary file; a file cut inside a record is not opened for change.
#include <gtest/gtest.h>

#include <string>

#include "e2e/data/data_reports.h"
#include "support/zar_run.h"

namespace data_e2e {
namespace {

// The listing, then the Error code of the read that ended it.
std::string listing_with_error(const std::string& tables) {
  return tables +
         "main:\n"
         "    read @5 cust\n"
         "    test @6 done more ( eof cust )\n"
         "more:\n" +
         kPrintCustomer +
         "    goto @9 main\n"
         "done:\n"
         "    print @10 value ( error cust )\n"
         "    print @10 nl\n"
         "    end @12\n";
}

const char kAllSix[] =
    "  1 Alice     Berlin      10.00 01/15/90\n"
    "  3 Carol     Berlin      30.50 03/10/92\n"
    "  2 Bob       Paris       20.25 02/01/91\n"
    "  5 Eve       Paris    1,234.56 12/31/99\n"
    "  4 Dave      Rome         5.00 \n"
    "  6 Frank     Rome        -7.25 07/04/88\n";

TEST(DataDamaged, DamagedOrOddFilesGiveAMessageOrTheFlags) {
  struct Case {
    const char* title;
    std::string schema;
    const char* csv;
    const char* damage;  // shell commands run in the sandbox before the report
    std::string tables;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      // The whole records are read; the piece of the fourth is not one.
      {"data file cut inside a record", sequential_schema(), kCustomers,
       "s=$(stat -c %s cust); truncate -s $((s * 7 / 12)) cust", customer_tables(),
       "  1 Alice     Berlin      10.00 01/15/90\n"
       "  3 Carol     Berlin      30.50 03/10/92\n"
       "  2 Bob       Paris       20.25 02/01/91\n"
       "1011\n",
       "", 0},
      {"missing index file", indexed_schema(), kCustomers, "rm cust.i", customer_tables(),
       std::string(kAllSix) + "1011\n", "", 0},
      // Reading in record order does not need the index.
      {"emptied index file", indexed_schema(), kCustomers, ": > cust.i", customer_tables(),
       std::string(kAllSix) + "1011\n", "", 0},
      {"emptied dictionary", indexed_schema(), kCustomers, ": > cust.d", customer_tables(), "",
       "zar: invalid dictionary format\n"
       "zar: unable to open file cust.\n"
       "zar: file not open\n"
       "zar: unable to open dictionary for file cust.\n",
       1},
      {"file without records", indexed_schema(), "", "", customer_tables(), "1011\n", "", 0},
      // The record layout's offsets are 16-bit.
      {"record too large to lay out", "field id long\nfield name char 20000\nfield city string 20000\nfield balance money\nfield since date\n", "", "",
       customer_tables(), "", "zar: unable to set field list for file cust.\n", 1},
      // Types, sizes and array shapes come from the dictionary, whatever
      // the report was made with.
      {"report made with other field types", sequential_schema(), kCustomers, "",
       "file _parmf\nfile cust path=\"cust\" flags=0\n"
       "var id type=char len=2 esize=2\nvar name type=money len=8 esize=8\n"
       "var city type=long len=4 esize=4\nvar balance type=string len=1 esize=1 flags=b\n"
       "var since type=boolean len=1 esize=1\n"
       "file _varf\n",
       std::string(kAllSix) + "1011\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ZarSandbox box;
    box.make_data_file("cust", c.schema, c.csv);
    if (c.damage[0] != '\0') {
      ASSERT_EQ(box.run_shell(c.damage).status, 0);
    }
    box.assemble("r.rpt", listing_with_error(c.tables));
    RunResult r = box.run({"-t1", "-l20", "-b20", "r.rpt"});
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.status == 0 ? page(c.out, 20) : c.out);
    EXPECT_EQ(temp_files(box), std::vector<std::string>{});
  }
}

// A record number of a piece of a record, or beyond the end, read from the
// previously selected records: the reading ends with the library's code.
TEST(DataDamaged, SelectedRecordInThePieceOfACutRecordEndsTheReading) {
  ZarSandbox box;
  box.make_data_file("cust", sequential_schema(), kCustomers);
  ASSERT_EQ(box.run_shell("s=$(stat -c %s cust); truncate -s $((s * 7 / 12)) cust").status, 0);
  box.assemble("r.rpt", listing_with_error(customer_tables()));
  const char* cases[][2] = {
      {"^2\\n^4\\n^1\\n", "  3 Carol     Berlin      30.50 03/10/92\n1018\n"},
      {"^3\\n^5\\n", "  2 Bob       Paris       20.25 02/01/91\n1017\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    expect_selected_run(box, c[0], c[1]);
  }
}

// A report that changes a file cut inside a record would add its records
// over the piece, out of step with the index: it is refused at set-up, and
// the file is left as it was for `zdb repair'.
TEST(DataDamaged, FileCutInsideARecordIsNotOpenedForChange) {
  const std::string schemas[] = {sequential_schema(), indexed_schema()};
  for (const std::string& schema : schemas) {
    SCOPED_TRACE(schema);
    ZarSandbox box;
    box.make_data_file("cust", schema, kCustomers);
    const size_t whole = box.read_text("cust").size();
    const size_t record = whole / 6;
    ASSERT_EQ(whole % 6, 0u);
    ASSERT_EQ(box.run_shell("s=$(stat -c %s cust); truncate -s $((s * 7 / 12)) cust").status, 0);
    const std::string cut = box.read_text("cust");
    const std::string index = schema == indexed_schema() ? box.read_text("cust.i") : "";
    ASSERT_NE(cut.size() % record, 0u);
    box.assemble("r.rpt", listing_report_changing());
    RunResult r = box.run({"-t1", "-l20", "-b20", "r.rpt"});
    EXPECT_EQ(r.err, "zar: cust ends in a partial record (" + std::to_string(cut.size() % record) +
                         " bytes after the last whole one); `zdb repair cust' cuts it off\n"
                         "zar: unable to lock file cust for modifications");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(box.read_text("cust"), cut);
    if (!index.empty()) {
      EXPECT_EQ(box.read_text("cust.i"), index);
    }
    EXPECT_EQ(temp_files(box), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace data_e2e
