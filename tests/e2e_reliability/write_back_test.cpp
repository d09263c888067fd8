// Write-back failures: the index blocks zdb holds in memory go to the file
// when it closes the data file. When that write fails (here a file-size
// limit, with SIGXFSZ ignored so the write returns an error instead of
// killing the program), `zdb load` and `zdb reindex` must fail with status 1
// and one line saying so, and what they leave must be repairable.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;

// Runs zdb with args in dir, no file it writes allowed past limit bytes.
Result zdb_limited(const ScratchDir& dir, const std::vector<std::string>& args, rlim_t limit) {
  return reliability::run(dir, built("tools/zdb/zdb"), args, {"COUNTRY=01"}, [limit] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit r{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(126);
  });
}

Result zdb(const ScratchDir& dir, const std::vector<std::string>& args) {
  return zdb_limited(dir, args, RLIM_INFINITY);
}

// Three indexes over a wide text: the index file grows well past the data
// file, so a limit between their sizes lets every record be written and
// fails only the index blocks written back at the close.
const char* kSchema =
    "file stock\n"
    "access indexed\n"
    "field code char 6\n"
    "field name string 40\n"
    "key code\n"
    "index name\n"
    "index name code\n";
constexpr int kRecords = 200;
constexpr rlim_t kLimit = 16384;

std::string rows() {
  std::string csv = "code,name\n";
  char line[80];
  for (int i = 0; i < kRecords; ++i) {
    std::snprintf(line, sizeof line, "K%04d,name%036d\n", i, i);
    csv += line;
  }
  return csv;
}

class WriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("stock.schema", kSchema);
    dir_.write("in.csv", rows());
    Result r = zdb(dir_, {"create", "stock.schema"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  long size(const std::string& name) const {
    std::ifstream in(dir_.file(name), std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : -1;
  }
  // The records are all there and reindex makes the index sound.
  void expect_repairable(const std::string& dump) {
    Result r = zdb(dir_, {"reindex", "stock"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = zdb(dir_, {"check", "stock"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = zdb(dir_, {"dump", "stock"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dump);
  }

  ScratchDir dir_;
};

TEST_F(WriteBack, LoadWhoseIndexCannotBeWrittenFails) {
  const long created_index = size("stock.i");
  Result r = zdb_limited(dir_, {"load", "stock", "in.csv"}, kLimit);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Into the empty file the index is built after the records, beside the
  // old one: its build fails, and the load is undone whole.
  EXPECT_EQ(r.err, "zdb: stock: i/o error on `stock.i' [File too large] (nothing was loaded)\n");
  EXPECT_EQ(size("stock"), 0);
  EXPECT_EQ(size("stock.i"), created_index);
  EXPECT_EQ(size("stock.rebuild.i"), -1);
  EXPECT_EQ(size("stock.zdb-load~"), -1);
  // Unhindered, the same load succeeds: the limit alone made it fail.
  ScratchDir other;
  other.write("stock.schema", kSchema);
  other.write("in.csv", rows());
  ASSERT_EQ(zdb(other, {"create", "stock.schema"}).status, 0);
  r = zdb(other, {"load", "stock", "in.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream big(other.file("stock.i"), std::ios::binary | std::ios::ate);
  EXPECT_GT(static_cast<long>(big.tellg()), static_cast<long>(kLimit));
  // The limit falls between the two files' sizes, as the test means it to.
  std::ifstream records(other.file("stock"), std::ios::binary | std::ios::ate);
  EXPECT_LT(static_cast<long>(records.tellg()), static_cast<long>(kLimit));
  // What the failed load left is the empty file it started from: it checks
  // clean and holds no record.
  r = zdb(dir_, {"check", "stock"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(zdb(dir_, {"dump", "stock"}).out, "code,name\n");
}

TEST_F(WriteBack, LoadIntoAFileWithRecordsWhoseIndexCannotBeWrittenChangesNothing) {
  // A few records first; the load's index is then a copy of theirs that
  // takes the new entries, and passes the limit as it grows.
  std::string first = "code,name\n";
  for (int i = 0; i < 5; ++i) first += "A" + std::to_string(1000 + i) + ",first" + std::to_string(i) + "\n";
  dir_.write("first.csv", first);
  Result r = zdb(dir_, {"load", "stock", "first.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string data = dir_.read("stock"), index = dir_.read("stock.i");
  const std::vector<std::string> files = dir_.names();
  r = zdb_limited(dir_, {"load", "stock", "in.csv"}, kLimit);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zdb: stock: i/o error on `index file' [File too large] (nothing was loaded)\n");
  EXPECT_TRUE(dir_.read("stock") == data) << "the data file changed";
  EXPECT_TRUE(dir_.read("stock.i") == index) << "the index file changed";
  EXPECT_EQ(dir_.names(), files);
  r = zdb(dir_, {"check", "stock"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(zdb(dir_, {"dump", "stock"}).out, first);
}

TEST_F(WriteBack, ReindexWhoseIndexCannotBeWrittenFails) {
  Result r = zdb(dir_, {"load", "stock", "in.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  Result dump = zdb(dir_, {"dump", "stock"});
  ASSERT_EQ(dump.status, 0);
  ASSERT_GT(size("stock.i"), static_cast<long>(kLimit));
  // Reindex writes a new index file beside the old one; its trees pass the
  // limit as they are written, and the old index stays.
  const std::string old_index = dir_.read("stock.i");
  r = zdb_limited(dir_, {"reindex", "stock"}, kLimit);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zdb: i/o error on `stock.i' [File too large] (the old index is kept)\n");
  EXPECT_EQ(dir_.read("stock.i"), old_index);
  r = zdb(dir_, {"check", "stock"});
  EXPECT_EQ(r.status, 0) << r.out;
  expect_repairable(dump.out);
}

}  // namespace
