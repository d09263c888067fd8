// dmove by the field list's runs against the field-by-field copy: lists with
// neighbours in both buffers (joined), with gaps and alignment padding, with
// sub-fields lying over their field, repeated fields, in both directions.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/drec.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

const char* kParts = R"(
data-offset 2
field code   char 6
field group  char 2 sub
field serial char 4 sub
field qty    integer
field flag   boolean
field price  real
field day    date
field amount money[3]
field count  long
)";

class DmoveTest : public dttest::OpenFilesDir {
 protected:
  void SetUp() override {
    dttest::OpenFilesDir::SetUp();
    file_ = dopen(make_file("parts", kParts).c_str(), "r");
    ASSERT_NE(file_, nullptr) << derrmsg();
  }
  FileControlBlock* file_ = nullptr;
};

// Every field of the list copied on its own, in the list's order.
void by_fields(const FileControlBlock* file, std::vector<uint8_t>& record, std::vector<uint8_t>& buffer,
               int direction) {
  for (const FieldMap& f : *file->field_list) {
    if (static_cast<size_t>(f.record_offset) + f.length > record.size()) continue;
    if (direction == kIntoRecord)
      std::memcpy(record.data() + f.record_offset, buffer.data() + f.buffer_offset, f.length);
    else
      std::memcpy(buffer.data() + f.buffer_offset, record.data() + f.record_offset, f.length);
  }
}

TEST_F(DmoveTest, RunsMoveWhatTheFieldsOneByOneMove) {
  const std::vector<std::vector<const char*>> lists = {
      {"code", "qty", "flag"},                    // neighbours in both: one run
      {"qty", "code"},                            // neighbours in neither
      {"code", "group", "serial", "qty"},         // sub-fields over their field
      {"flag", "price", "day", "count"},          // padding before price
      {"amount", "count", "amount[2]", "count"},  // a whole array, an element, repeats
      {"day", "amount[1]", "amount[2]", "amount[3]"},
      {},
  };
  for (const auto& names : lists) {
    std::vector<const char*> list = names;
    list.push_back(nullptr);
    const int32_t size = dblist(list.data(), file_);
    ASSERT_GE(size, 0) << derrmsg();
    SCOPED_TRACE(testing::Message() << names.size() << " fields, " << file_->field_runs.size() << " runs");
    for (int direction : {kOutOfRecord, kIntoRecord}) {
      std::vector<uint8_t>& record = file_->record_buffer;
      std::vector<uint8_t> start_record(record.size()), start_buffer(static_cast<size_t>(size) + 8);
      for (size_t i = 0; i < start_record.size(); ++i) start_record[i] = static_cast<uint8_t>(i * 7 + 1);
      for (size_t i = 0; i < start_buffer.size(); ++i) start_buffer[i] = static_cast<uint8_t>(200 - i * 3);
      std::vector<uint8_t> want_record = start_record, want_buffer = start_buffer;
      by_fields(file_, want_record, want_buffer, direction);
      record = start_record;
      std::vector<uint8_t> buffer = start_buffer;
      dmove(file_, buffer.data(), direction);
      EXPECT_EQ(record, want_record) << "direction " << direction;
      EXPECT_EQ(buffer, want_buffer) << "direction " << direction;
    }
  }
}

TEST_F(DmoveTest, NeighboursInBothBuffersAreJoined) {
  struct Case {
    std::vector<const char*> names;
    size_t runs;
  } cases[] = {
      {{"code", "qty", "flag"}, 1},
      {{"qty", "code"}, 2},
      {{"code", "group", "serial", "qty"}, 2},  // code; then group, serial, qty
      {{"day", "amount[1]", "amount[2]", "amount[3]"}, 1},
      {{"flag", "price"}, 2},  // price is aligned in the caller's buffer
      {{}, 0},
  };
  for (Case& c : cases) {
    c.names.push_back(nullptr);
    ASSERT_GE(dblist(c.names.data(), file_), 0) << derrmsg();
    EXPECT_EQ(file_->field_runs.size(), c.runs) << c.names.size() - 1 << " fields";
  }
}

TEST_F(DmoveTest, AFailedListKeepsRunsOfTheEntriesBefore) {
  const char* names[] = {"code", "qty", "nosuch", "flag", nullptr};
  EXPECT_EQ(dblist(names, file_), -1);
  EXPECT_EQ(derror(), 1023);
  ASSERT_EQ(file_->field_list->size(), 2u);
  ASSERT_EQ(file_->field_runs.size(), 1u);
  EXPECT_EQ(file_->field_runs[0].length, 8);
}

}  // namespace
