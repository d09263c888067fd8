// End-to-end tests of the built zdb's load, dump, check and reindex.
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "recfixture.h"
#include "zdb_dir_test.h"

namespace {

// Drives the zdb command from schema to stored table and back, comparing its exit status, its
// output and the bytes of its files with fixed expectations. Each test writes a schema and runs
// create, then feeds CSV files to load and looks at the result with dump, check or a direct read
// of the files. The order matters, because load fills the table that create made. The stock table
// covers mixed field types, refused values and the repair of damage, while the wide table puts
// rows on both sides of batch boundaries.
const char* kSchema = R"(file stock
access indexed
reuse
field code char 6
field qty integer
field price money
field name string 12
field ok boolean
field ratio real
key code
index qty
index name
)";

// Adds byte-level damage to the inherited directory fixture, whose zdb call leaves the command's
// text in out_ and err_ for the tests to compare.
class ZdbRecords : public rectest::ZdbDirTest {
 protected:
  void patch(const std::string& name, long offset, std::vector<uint8_t> bytes) {
    // Opening for both input and output keeps the rest of the file, where output alone would
    // truncate it. This mode creates nothing, so the file must already exist in dir_.
    std::fstream f(dir_ + "/" + name, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(offset);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

// The rows pick awkward values: a negative quantity, the amount 0.01, a name whose comma needs
// quotes, and a small real that must not come back in exponent form.
const char* kCsv =
    "code,qty,price,name,ok,ratio\n"
    "A1,5,12.50,bolt,yes,3.25\n"
    "B2,-7,0.01,\"nut, hex\",no,-0.00001\n"
    "C3,0,1234567.89,x,no,0\n";

TEST_F(ZdbRecords, LoadThenDumpGivesTheRecordsBack) {
  write("stock.schema", kSchema);
  ASSERT_EQ(zdb("create stock.schema"), 0) << err_;
  write("in.csv", kCsv);
  ASSERT_EQ(zdb("load stock in.csv"), 0) << err_;
  EXPECT_EQ(err_, "");
  ASSERT_EQ(zdb("dump stock"), 0) << err_;
  // Equal to kCsv byte for byte: columns come in the order of the schema's fields, and only the
  // name with the comma is quoted.
  EXPECT_EQ(out_,
            "code,qty,price,name,ok,ratio\n"
            "A1,5,12.50,bolt,yes,3.25\n"
            "B2,-7,0.01,\"nut, hex\",no,-0.00001\n"
            "C3,0,1234567.89,x,no,0\n");
  ASSERT_EQ(zdb("check stock"), 0) << out_;
  EXPECT_EQ(out_,
            "stock: 3 active and 0 deleted records; 3 indexes, 5 blocks (0 free, 0 unused): no damage "
            "detected\n");
}

TEST_F(ZdbRecords, BadValueRefusesTheWholeLoad) {
  write("stock.schema", kSchema);
  ASSERT_EQ(zdb("create stock.schema"), 0) << err_;
  write("in.csv", "code,qty\nA1,5\nB2,many\n");
  EXPECT_EQ(zdb("load stock in.csv"), 1);
  EXPECT_EQ(err_, "zdb: in.csv: line 3: field qty: `many' is not a value of this field's type\n");
  ASSERT_EQ(zdb("dump stock"), 0);
  EXPECT_EQ(out_, "code,qty,price,name,ok,ratio\n");
  write("in.csv", "code,weight\nA1,5\n");
  EXPECT_EQ(zdb("load stock in.csv"), 1);
  EXPECT_EQ(err_, "zdb: in.csv: line 1: field `weight' is not in dictionary\n");
}

TEST_F(ZdbRecords, CheckReportsDamageAndReindexRepairsIt) {
  write("stock.schema", kSchema);
  ASSERT_EQ(zdb("create stock.schema"), 0) << err_;
  std::string csv = "code,qty,name\n";
  // The keys K0 to K299 are distinct, but qty takes only 50 values, each on six rows, so check
  // must accept repeats in a secondary index.
  for (int i = 0; i < 300; ++i) csv += "K" + std::to_string(i) + "," + std::to_string(i % 50) + ",n" + std::to_string(i) + "\n";
  write("in.csv", csv);
  ASSERT_EQ(zdb("load stock in.csv"), 0) << err_;
  ASSERT_EQ(zdb("check stock"), 0) << out_;
  std::string clean = read("stock");
  // The root of index 1 claims more entries than a node holds.
  std::string idx = read("stock.i");
  int32_t root = dx::get32(reinterpret_cast<const uint8_t*>(idx.data()) + 4);
  // Blocks are 512 bytes, so the root starts at root * 512. Its entry count is stored low byte
  // first: 0x7F, 0x00 reads as 127, above the limit of 50.
  patch("stock.i", root * 512L, {0x7F, 0x00});
  EXPECT_EQ(zdb("check stock"), 1);
  EXPECT_NE(out_.find("stock.i: index #1: I2 block " + std::to_string(root) + " holds 127 entries, outside 0..50"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("problem"), std::string::npos);
  ASSERT_EQ(zdb("reindex stock"), 0) << err_;
  ASSERT_EQ(zdb("check stock"), 0) << out_;
  EXPECT_EQ(read("stock"), clean);  // the data file is untouched
  // A loop in the chain of deleted records of the data file.
  write("del.csv", "");
  patch("stock", 0, {'a', 7, 0, 0, 0});                     // control record: head 7
  // A stock record is 1 + 6 + 2 + 8 + 12 + 1 + 8 = 38 bytes and the control record takes slot 0,
  // so record 7 starts at 7 * 38 = 266. The link follows the status byte, low byte first.
  patch("stock", 7L * (1 + 6 + 2 + 8 + 12 + 1 + 8), {'d', 7, 0, 0, 0});  // 7 links to itself
  EXPECT_EQ(zdb("check stock"), 1);
  EXPECT_NE(out_.find("stock: chain of deleted records: record 7 links to 7, met before (a loop)"), std::string::npos)
      << out_;
}

// A load writes its rows in batches of 64 KiB of records: 1024 records of
// this file's 64 bytes (status byte, code, qty at 60).
const char* kWide = "file wide\naccess indexed\nfield code char 59\nfield qty long\nkey code\nindex qty\n";

// Adding 100000 keeps the codes equally long for the row numbers used here, so their text order is
// their numeric order. The quantity repeats every 97 rows (row 1 gives 7919 % 97 = 62), so longer
// loads put duplicates into the qty index.
std::string wide_rows(int from, int count) {
  std::string s;
  for (int i = from; i < from + count; ++i)
    s += "w" + std::to_string(100000 + i) + "," + std::to_string((i * 7919) % 97) + "\n";
  return s;
}

TEST_F(ZdbRecords, LoadsOnBothSidesOfABatchBoundaryKeepEveryRowInOrder) {
  write("wide.schema", kWide);
  // At 1024 records to a batch, these are a single row, one row short of a batch, a full batch,
  // one row over, and two batches plus one.
  for (int count : {1, 1023, 1024, 1025, 2049}) {
    SCOPED_TRACE(std::to_string(count) + " rows");
    // Each round after the first finds the table of the round before; the size check that follows
    // shows that its rows are gone.
    ASSERT_EQ(zdb("create --replace wide.schema"), 0) << err_;
    ASSERT_EQ(read("wide").size(), 0u);
    write("in.csv", "code,qty\n" + wide_rows(0, count));
    ASSERT_EQ(zdb("load wide in.csv"), 0) << err_;
    EXPECT_EQ(err_, "");
    EXPECT_EQ(read("wide").size(), 64u * count);
    ASSERT_EQ(zdb("dump wide"), 0) << err_;
    EXPECT_EQ(out_, "code,qty\n" + wide_rows(0, count));
    ASSERT_EQ(zdb("check wide"), 0) << out_;
    EXPECT_NE(out_.find("wide: " + std::to_string(count) + " active and 0 deleted records"), std::string::npos)
        << out_;
  }
}

TEST_F(ZdbRecords, ABadRowAfterWholeBatchesRefusesTheLoadAndChangesNothing) {
  write("wide.schema", kWide);
  ASSERT_EQ(zdb("create wide.schema"), 0) << err_;
  write("base.csv", "code,qty\n" + wide_rows(0, 10));
  ASSERT_EQ(zdb("load wide base.csv"), 0) << err_;
  const std::string data = read("wide"), index = read("wide.i");
  // Line 3002 is bad: two batches and more are good before it.
  write("in.csv", "code,qty\n" + wide_rows(10, 3000) + "w9,many\n" + wide_rows(3010, 5));
  EXPECT_EQ(zdb("load wide in.csv"), 1);
  EXPECT_EQ(err_, "zdb: in.csv: line 3002: field qty: `many' is not a value of this field's type\n");
  EXPECT_EQ(read("wide"), data);
  EXPECT_EQ(read("wide.i"), index);
}

TEST_F(ZdbRecords, AKeyRepeatedAcrossBatchesIsRefusedWithUniqueAndNotedWithout) {
  write("wide.schema", kWide);
  ASSERT_EQ(zdb("create wide.schema"), 0) << err_;
  write("base.csv", "code,qty\n" + wide_rows(0, 10));
  ASSERT_EQ(zdb("load wide base.csv"), 0) << err_;
  const std::string data = read("wide"), index = read("wide.i");
  // Line 2502 (in the third batch) repeats line 3 (in the first).
  write("in.csv", "code,qty\n" + wide_rows(10, 2500) + "w100011,5\n");
  EXPECT_EQ(zdb("load --unique wide in.csv"), 1);
  EXPECT_EQ(err_, "zdb: in.csv: line 2502: primary key `w100011' is on line 3 too (--unique)\n");
  EXPECT_EQ(read("wide"), data);
  EXPECT_EQ(read("wide.i"), index);
  // Repeating a record already in the file, past a batch boundary.
  write("in.csv", "code,qty\n" + wide_rows(10, 1500) + "w100004,5\n");
  EXPECT_EQ(zdb("load --unique wide in.csv"), 1);
  EXPECT_EQ(err_, "zdb: in.csv: line 1502: primary key `w100004' is already in the file (--unique)\n");
  EXPECT_EQ(read("wide"), data);
  EXPECT_EQ(read("wide.i"), index);
  // Without --unique the repeat goes in, and check notes it.
  write("in.csv", "code,qty\n" + wide_rows(10, 2500) + "w100011,5\n");
  ASSERT_EQ(zdb("load wide in.csv"), 0) << err_;
  ASSERT_EQ(zdb("check wide"), 0) << out_;
  // Records count from 1. The 10 base rows come first, so w100011, the twelfth row made, is record
  // 12, and its repeat after 10 + 2500 rows is record 2511.
  EXPECT_NE(out_.find("wide: note: record 2511 repeats the primary key `w100011' of record 12\n"), std::string::npos)
      << out_;
  EXPECT_NE(out_.find("wide: 2511 active and 0 deleted records"), std::string::npos) << out_;
}

}  // namespace
