// Tests of field lists: buffer offsets by type, record offsets, subscripts,
// and the failures.
#include <string>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

// Opens one file whose dictionary has a field of each of seven types, and hands dblist lists of
// field names. dblist lays the named fields out in the caller's buffer, in list order, and returns
// the bytes used or -1. The resulting maps stay in the control block's field_list, where the tests
// read them back. In the record the fields lie end to end without padding, while in the buffer
// wider types start at even offsets, so the two offsets of a field often differ.
const char* kStock = R"(
data-offset 2
field code   char 6
field qty    integer
field price  real
field flag   boolean
field day    date
field amount money[5]
field count  long
)";

class DblistTest : public dttest::TempDir {
 protected:
  void SetUp() override {
    dttest::TempDir::SetUp();
    file_ = dopen(make_file("stock", kStock).c_str(), "r");
    ASSERT_NE(file_, nullptr) << derrmsg();
  }
  void TearDown() override {
    // Asks for the head of the list each time, because dclose takes the closed block out of it.
    for (FileControlBlock* f = open_files(); f != nullptr; f = open_files()) dclose(f);
    dttest::TempDir::TearDown();
  }
  FileControlBlock* file_ = nullptr;
};

TEST_F(DblistTest, CharIntegerRealGiveOffsets0_6_8AndSize16) {
  const char* names[] = {"code", "qty", "price", nullptr};
  EXPECT_EQ(dblist(names, file_), 16);
  ASSERT_TRUE(file_->field_list.has_value());
  const std::vector<FieldMap>& list = *file_->field_list;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].buffer_offset, 0u);
  EXPECT_EQ(list[1].buffer_offset, 6u);
  EXPECT_EQ(list[2].buffer_offset, 8u);
  // Record offsets are the field offsets behind the data offset of 2.
  EXPECT_EQ(list[0].record_offset, 2);
  EXPECT_EQ(list[1].record_offset, 8);
  EXPECT_EQ(list[2].record_offset, 10);
  EXPECT_EQ(list[2].length, 8);
  EXPECT_EQ(list[2].type, kTypeReal);
}

TEST_F(DblistTest, OddOffsetsAreRoundedUpForWiderTypes) {
  const char* names[] = {"flag", "day", "flag", "qty", "flag", "amount[2]", "flag", "count", "flag", nullptr};
  // Traced: flag 0, day 1 to 2, flag 6, qty 7 to 8, flag 10, amount[2] 11 to 12, flag 20, count 21
  // to 22, flag 26. The end, 27, is not rounded up.
  EXPECT_EQ(dblist(names, file_), 27);
  const std::vector<FieldMap>& list = *file_->field_list;
  const uint32_t expected[] = {0, 2, 6, 8, 10, 12, 20, 22, 26};
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].buffer_offset, expected[i]) << i;
  // amount[2]: one money element, 8 bytes past the field's start (offset 21).
  EXPECT_EQ(list[5].length, 8);
  // This gives 31: record offsets stay odd, as only buffer offsets are rounded.
  EXPECT_EQ(list[5].record_offset, 2 + 21 + 8);
}

TEST_F(DblistTest, MisspeltNameGives1023AndKeepsTheEntriesBefore) {
  const char* names[] = {"code", "qty", "prise", "price", nullptr};
  EXPECT_EQ(dblist(names, file_), -1);
  EXPECT_EQ(derror(), 1023);
  EXPECT_STREQ(derrmsg(), "field `prise' is not in dictionary");
  ASSERT_TRUE(file_->field_list.has_value());
  // The list ends at the unknown name, so the valid price after it is not added.
  EXPECT_EQ(file_->field_list->size(), 2u);
}

TEST_F(DblistTest, EmptyListAndReplacement) {
  const char* none[] = {nullptr};
  EXPECT_EQ(dblist(none, file_), 0);
  // An empty list still counts as set, unlike the state after a failed allocation, where
  // field_list has no value.
  ASSERT_TRUE(file_->field_list.has_value());
  EXPECT_TRUE(file_->field_list->empty());
  const char* one[] = {"price", nullptr};
  EXPECT_EQ(dblist(one, file_), 8);
  // A new list replaces the old one and starts again at buffer offset 0.
  EXPECT_EQ(file_->field_list->size(), 1u);
}

TEST_F(DblistTest, ClosedFileGives1008) {
  const char* names[] = {"code", nullptr};
  dclose(file_);
  EXPECT_EQ(dblist(names, file_), -1);
  EXPECT_EQ(derror(), 1008);
}

TEST_F(DblistTest, FileWithoutDictionaryGives1003) {
  std::unique_ptr<Dictionary> kept = std::move(file_->dictionary);
  const char* names[] = {"code", nullptr};
  EXPECT_EQ(dblist(names, file_), -1);
  EXPECT_EQ(derror(), 1003);
  EXPECT_EQ(std::string(derrmsg()), "can't find dictionary for `" + path("stock") + "'");
  // Put back so that the block is whole again when TearDown closes it.
  file_->dictionary = std::move(kept);
}

}  // namespace
