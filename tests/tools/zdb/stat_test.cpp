// stat_test: `zdb stat` on files of each access method, with deleted
// records, secondary indexes, a missing and a damaged index file; the
// table and the JSON compared whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "tool_run.h"

namespace {

using toolstest::Ran;
using toolstest::Scratch;

class Stat : public ::testing::Test {
 protected:
  Ran zdb(std::vector<std::string> args) {
    args.insert(args.begin(), toolstest::zdb());
    return toolstest::run(dir_.dir(), args);
  }
  // Makes file name from the schema and loads n records "k1,1".."kn,n"
  // into its fields code and qty (into the empty file: its index is built
  // after the records, bottom-up).
  void make(const std::string& name, const std::string& schema, int n) {
    dir_.write(name + ".schema", schema);
    Ran c = zdb({"create", name + ".schema", name});
    ASSERT_EQ(c.status, 0) << c.err;
    std::string csv = "code,qty\n";
    for (int i = 1; i <= n; ++i) csv += "k" + std::to_string(i) + "," + std::to_string(i % 7) + "\n";
    if (n == 0) return;
    dir_.write(name + ".csv", csv);
    Ran l = zdb({"load", name, name + ".csv"});
    ASSERT_EQ(l.status, 0) << l.err;
  }
  // Deletes the records at these places among the active ones (1: the
  // first active record) through the library.
  void remove_records(const std::string& name, const std::vector<int32_t>& places) {
    FileControlBlock* f = dopen(dir_.path(name).c_str(), "u");
    ASSERT_NE(f, nullptr) << derrmsg();
    std::vector<int32_t> active;
    for (int32_t r = 1; r <= dnrec(f); ++r)
      if (dread(f, r) == 1 && f->record_buffer[0] == kStatusActive) active.push_back(r);
    std::vector<uint8_t> buffer(f->record_length);
    for (int32_t place : places) {
      ASSERT_LE(static_cast<size_t>(place), active.size());
      const int32_t r = active[static_cast<size_t>(place) - 1];
      ASSERT_EQ(dget(buffer.data(), r, f), r) << derrmsg();
      ASSERT_GE(ddelete(f), 0) << derrmsg();
    }
    ASSERT_EQ(dclose(f), 1);
  }
  Scratch dir_;
};

struct Case {
  const char* name;
  const char* schema;
  int records;
  std::vector<int32_t> deleted;  // places among the active records
  const char* table;  // zdb stat N, whole
};

TEST_F(Stat, EveryAccessMethod) {
  const Case cases[] = {
      {"plain", "field code char 6\nfield qty integer\n", 5, {},
       "file        plain\n"
       "access      sequential\n"
       "record      9 bytes, data from byte 1\n"
       "records     5 active, 0 deleted\n"
       "data file   45 bytes\n"
       "dictionary  92 bytes\n"
       "index file  none\n"},
      {"seq", "reuse\nfield code char 6\nfield qty integer\nkey code\nindex qty\n", 40, {3, 9},
       "file        seq\n"
       "access      sequential\n"
       "record      9 bytes, data from byte 1\n"
       "records     38 active, 2 deleted\n"
       "data file   369 bytes\n"
       "dictionary  128 bytes\n"
       "index file  1536 bytes, 3 blocks of 512 (0 free)\n"
       "\n"
       "index  key  depth  blocks  entries   fill\n"
       "    1  qty      1       1       38  76.0%\n"},
      {"ind", "access indexed\nreuse\nfield code char 6\nfield qty integer\nkey code\nindex qty code\n", 300,
       {1, 2, 150},
       "file        ind\n"
       "access      indexed\n"
       "record      9 bytes, data from byte 1\n"
       "records     297 active, 3 deleted\n"
       "data file   2709 bytes\n"
       "dictionary  128 bytes\n"
       "index file  11776 bytes, 23 blocks of 512 (0 free)\n"
       "\n"
       "index  key       depth  blocks  entries   fill\n"
       "    0  code          2      10      297  82.5%\n"
       "    1  qty code      2      11      297  90.0%\n"},
      {"hash", "access hashed\nrecords 97\nprobe quadratic\nfield code char 6\nfield qty integer\nkey code\n", 10, {4, 5},
       "file        hash\n"
       "access      hashed\n"
       "record      9 bytes, data from byte 1\n"
       "records     8 active, 2 deleted, 87 of 97 slots free\n"
       "data file   873 bytes\n"
       "dictionary  110 bytes\n"
       "index file  none\n"},
  };
  for (const Case& c : cases) {
    make(c.name, c.schema, c.records);
    if (!c.deleted.empty()) remove_records(c.name, c.deleted);
    Ran r = zdb({"stat", c.name});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.out, c.table) << c.name;
  }
}

// The same figures as one JSON object; an empty index shows no fill.
TEST_F(Stat, Json) {
  make("ind", "access indexed\nfield code char 6\nfield qty integer\nkey code\nindex qty code\n", 300);
  remove_records("ind", {1, 2, 150});
  Ran r = zdb({"stat", "--format", "json", "ind"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"file\":\"ind\",\"access\":\"indexed\",\"record_length\":9,\"data_offset\":1,\"active\":297,"
            "\"deleted\":3,\"data_bytes\":2700,\"dictionary_bytes\":128,\"index_bytes\":11776,\"index_blocks\":23,"
            "\"free_blocks\":0,\"indexes\":[{\"index\":0,\"key\":[\"code\"],\"depth\":2,\"blocks\":10,"
            "\"entries\":297,\"capacity\":36,\"fill\":82.5},{\"index\":1,\"key\":[\"qty\",\"code\"],\"depth\":2,"
            "\"blocks\":11,\"entries\":297,\"capacity\":30,\"fill\":90.0}]}\n");
  make("empty", "access indexed\nfield code char 6\nkey code\n", 0);
  r = zdb({"stat", "--format=json", "empty"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"file\":\"empty\",\"access\":\"indexed\",\"record_length\":7,\"data_offset\":1,\"active\":0,"
            "\"deleted\":0,\"data_bytes\":0,\"dictionary_bytes\":76,\"index_bytes\":1024,\"index_blocks\":2,"
            "\"free_blocks\":0,\"indexes\":[{\"index\":0,\"key\":[\"code\"],\"depth\":0,\"blocks\":0,"
            "\"entries\":0,\"capacity\":36,\"fill\":null}]}\n");
}

// A missing index file is said (and not made); a damaged one refuses the
// figures with one line and status 1; neither file is changed.
TEST_F(Stat, MissingAndDamagedIndexFiles) {
  make("ind", "access indexed\nfield code char 6\nfield qty integer\nkey code\n", 100);
  const std::string index = dir_.read("ind.i");
  std::remove(dir_.path("ind.i").c_str());
  Ran r = zdb({"stat", "ind"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.find("index file")), "index file  missing (zdb repair ind makes it anew)\n");
  EXPECT_EQ(dir_.read("ind.i"), "");
  EXPECT_FALSE(std::ifstream(dir_.path("ind.i")).good());

  // The root's first child pointed back at the root: a loop.
  std::string bad = index;
  const size_t root = static_cast<unsigned char>(bad[0]) | static_cast<unsigned char>(bad[1]) << 8;
  bad[root * 512 + 2] = static_cast<char>(root);
  bad[root * 512 + 3] = 0;
  dir_.write("ind.i", bad);
  r = zdb({"stat", "ind"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zdb: ind.i: file ind, index #0 is inconsistent (zdb check tells more)\n");
  EXPECT_EQ(dir_.read("ind.i"), bad);
}

}  // namespace
