// Tests of choosing the current index: entry sizes, node capacities, and
// the refusals.
#include <string>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

// Each test opens a freshly made file read-only, selects an index through dseti or dsetix, and
// checks both the returned entry size and the state left in the control block. An entry takes the
// key length plus 4 bytes, and a refusal returns -1. TearDown closes what a test left open before
// the base class's own teardown runs.
class DsetiTest : public dttest::TempDir {
 protected:
  void TearDown() override {
    // Takes the list head afresh on each pass, so no pointer to a closed block is followed; the
    // loop ends only because dclose removes the block.
    for (FileControlBlock* f = open_files(); f != nullptr; f = open_files()) dclose(f);
    dttest::TempDir::TearDown();
  }
};

TEST_F(DsetiTest, KeyOf20BytesGivesEntry24AndCapacity18) {
  std::string p = make_file("f", "access indexed\nfield name char 20\nfield n integer\n"
                                 "key name\nindex n\n");
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(dseti(0, f), 24);
  EXPECT_EQ(f->current_index, 0);
  EXPECT_EQ(f->entry_size, 24);
  // 506 / (24 + 4) is 18 whole entries, already even.
  EXPECT_EQ(f->node_capacity, 18);
  EXPECT_EQ(f->current_key_parts, &f->key_lists[0]);
  EXPECT_EQ(dseti(1, f), 6);
  EXPECT_EQ(f->node_capacity, 50);  // 506 / 10
  EXPECT_EQ(dseti(2, f), -1);
  EXPECT_EQ(derror(), 1026);
  EXPECT_STREQ(derrmsg(), "invalid index number");
  // A refused number also clears the key parts that index 1 had set.
  EXPECT_EQ(f->current_key_parts, nullptr);
  EXPECT_EQ(dseti(-1, f), -1);
  EXPECT_EQ(derror(), 1026);
}

TEST_F(DsetiTest, CapacityIsRoundedDownToEven) {
  // Entry 4 + 8 = 12: 506 / 16 = 31, rounded down to 30.
  std::string p = make_file("f", "access indexed\nfield r real\nkey r\n");
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dseti(0, f), 12);
  EXPECT_EQ(f->node_capacity, 30);
}

TEST_F(DsetiTest, PrimaryKeyOfAHashedFileIsNotIndexed) {
  std::string p = make_file("h", "access hashed\nrecords 7\nfield k char 4\nfield q integer\n"
                                 "key k\nindex q\n");
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  ASSERT_NE(f->index_file_entry, nullptr);  // its secondary index needs one
  EXPECT_EQ(dseti(0, f), -1);
  EXPECT_EQ(derror(), 1025);
  EXPECT_STREQ(derrmsg(), "primary key not indexed");
  EXPECT_EQ(dseti(1, f), 6);
}

TEST_F(DsetiTest, FileWithoutIndexFileGives1027) {
  std::string p = make_file("s", "field k char 4\nkey k\n");
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dseti(0, f), -1);
  EXPECT_EQ(derror(), 1027);
  EXPECT_EQ(std::string(derrmsg()), "file `" + p + "' is not indexed");
}

TEST_F(DsetiTest, DsetixRefusesAnIndexTheFileLacks) {
  std::string p = make_file("s", "field k char 4\nkey k\n");
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // Without an index file dsetix still succeeds (4 + 4 = 8), where dseti gives 1027.
  EXPECT_EQ(dsetix(f, 0), 8);
  EXPECT_EQ(dsetix(f, 1), -1);
  EXPECT_EQ(f->current_index, 0);
}

}  // namespace
