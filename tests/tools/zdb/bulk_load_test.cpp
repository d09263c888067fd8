// bulk_load_test: a load into an empty indexed file writes its records
// first and builds the index after them; a load into a file that holds
// records keeps the index up record by record. Both must leave the same
// records, the same finds by every index and files that check clean, and
// refuse bad rows and repeated keys the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "tool_run.h"

namespace {

using toolstest::Ran;
using toolstest::Scratch;

const char* kSchema =
    "access indexed\n"
    "field code char 12\n"
    "field qty long\n"
    "field name char 20\n"
    "key code\n"
    "index qty\n";

// The CSV of n rows; every `repeat`th row (0: none) repeats an earlier code.
std::string rows(int n, int repeat = 0) {
  std::string s = "code,qty,name\n";
  for (int i = 0; i < n; ++i) {
    const int code = repeat > 0 && i > 0 && i % repeat == 0 ? i / 2 : i;
    char b[80];
    std::snprintf(b, sizeof b, "k%07d,%d,name %d\n", (code * 7919) % 100003, (i * 31) % 97, i);
    s += b;
  }
  return s;
}

// The first data line of a CSV, with its header, and the header with the rest.
std::string first_row(const std::string& csv) {
  const size_t header = csv.find('\n'), row = csv.find('\n', header + 1);
  return csv.substr(0, row + 1);
}
std::string after_first_row(const std::string& csv) {
  const size_t header = csv.find('\n'), row = csv.find('\n', header + 1);
  return csv.substr(0, header + 1) + csv.substr(row + 1);
}

class BulkLoad : public ::testing::Test {
 protected:
  Ran zdb(std::vector<std::string> args) {
    args.insert(args.begin(), toolstest::zdb());
    return toolstest::run(dir_.dir(), args);
  }
  void create(const std::string& name) {
    dir_.write(name + ".schema", kSchema);
    Ran c = zdb({"create", "--replace", name + ".schema", name});
    ASSERT_EQ(c.status, 0) << c.err;
  }
  // The record numbers of a walk of each index in its order, and of a find
  // by the primary key of every record.
  std::vector<std::vector<int32_t>> finds(const std::string& name) {
    std::vector<std::vector<int32_t>> out;
    FileControlBlock* f = dopen(dir_.path(name).c_str(), "r");
    EXPECT_NE(f, nullptr) << derrmsg();
    if (f == nullptr) return out;
    const char* names[] = {"code", "qty", "name", nullptr};
    const int32_t size = dblist(names, f);
    EXPECT_GT(size, 0) << derrmsg();
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max<int32_t>(size, 1)));
    for (int index = 0; index <= f->highest_index; ++index) {
      EXPECT_GT(dseti(index, f), 0) << derrmsg();
      std::vector<int32_t> walk;
      for (int32_t r = dfindfi(buffer.data(), f); r > 0; r = dfindni(buffer.data(), f)) walk.push_back(r);
      (void)derror();
      out.push_back(walk);
    }
    std::vector<int32_t> by_key;
    EXPECT_GT(dseti(0, f), 0);
    for (int32_t r = 1; r <= dnrec(f); ++r) {
      if (dget(buffer.data(), r, f) != r) continue;
      by_key.push_back(dfindk(buffer.data(), f));
    }
    out.push_back(by_key);
    EXPECT_EQ(dclose(f), 1);
    return out;
  }
  Scratch dir_;
};

// The same rows loaded into an empty file in one load, and into a file
// that holds the first of them already: the same dump, check and finds.
TEST_F(BulkLoad, EmptyFileAndFileWithRecordsComeOutTheSame) {
  for (int repeat : {0, 7}) {
    SCOPED_TRACE(repeat);
    const std::string csv = rows(5000, repeat);
    dir_.write("all.csv", csv);
    dir_.write("one.csv", first_row(csv));
    dir_.write("rest.csv", after_first_row(csv));
    create("bulk");
    create("each");
    Ran r = zdb({"load", "bulk", "all.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    r = zdb({"load", "each", "one.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = zdb({"load", "each", "rest.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    Ran bulk_dump = zdb({"dump", "bulk"}), each_dump = zdb({"dump", "each"});
    EXPECT_EQ(bulk_dump.status, 0);
    EXPECT_EQ(bulk_dump.out, each_dump.out);
    Ran bulk_check = zdb({"check", "bulk"}), each_check = zdb({"check", "each"});
    EXPECT_EQ(bulk_check.status, each_check.status) << bulk_check.out << each_check.out;
    // The trees built bottom-up are fuller: fewer blocks, the same entries.
    EXPECT_NE(bulk_check.out.find("no damage detected"), std::string::npos) << bulk_check.out;
    const std::vector<std::vector<int32_t>> found = finds("bulk");
    ASSERT_EQ(found.size(), 3u);
    for (const std::vector<int32_t>& walk : found) EXPECT_EQ(walk.size(), 5000u);
    EXPECT_EQ(found, finds("each"));
    EXPECT_EQ(dir_.read("bulk.rebuild.i"), "");
  }
}

// A bad row refuses the load into an empty file, which stays as created.
TEST_F(BulkLoad, BadRowChangesNothing) {
  create("db");
  const std::string data = dir_.read("db"), index = dir_.read("db.i");
  dir_.write("bad.csv", rows(3000) + "k9,many,x\n");
  Ran r = zdb({"load", "db", "bad.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zdb: bad.csv: line 3002: field qty: `many' is not a value of this field's type\n");
  EXPECT_EQ(dir_.read("db"), data);
  EXPECT_EQ(dir_.read("db.i"), index);
}

// --unique refuses a key repeated within the rows, into an empty file.
TEST_F(BulkLoad, UniqueRefusesRepeatedKeyAndChangesNothing) {
  create("db");
  const std::string data = dir_.read("db"), index = dir_.read("db.i");
  dir_.write("rep.csv", "code,qty,name\na,1,x\nb,2,y\na,3,z\n");
  Ran r = zdb({"load", "--unique", "db", "rep.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zdb: rep.csv: line 4: primary key `a' is on line 2 too (--unique)\n");
  EXPECT_EQ(dir_.read("db"), data);
  EXPECT_EQ(dir_.read("db.i"), index);
  r = zdb({"load", "db", "rep.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(zdb({"dump", "db"}).out, "code,qty,name\na,1,x\nb,2,y\na,3,z\n");
}

}  // namespace
