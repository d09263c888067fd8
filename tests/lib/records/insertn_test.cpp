// Tests of dinsertn: a batch of inserts leaves the data file and its
// indexes byte for byte as the same inserts one by one with dinsert do, for
// every access method and with a chain of deleted records to take from,
// at any batch size; an index entry that cannot be made stops the batch at
// that record, as it stops a run of single inserts there. dappendn writes
// the same records and leaves their entries to a build afterwards.
#include <algorithm>

#include "dx/dx.h"
#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

// id: long, name: char 20, city: char 12; primary key id, index (city, id).
Shape customers(uint16_t method, uint16_t flags) {
  Shape s;
  s.method = method;
  s.flags = flags;
  s.fields = {{"id", kTypeLong, 4}, {"name", kTypeChar, 20}, {"city", kTypeChar, 12}};
  s.indexes = {{1}, {3, 1}};
  if (method == kHashed) s.slots = 2000;
  return s;
}

// The buffers of count records, one after the other: ids in a scrambled
// order, few cities, so the trees split and push both ways.
std::vector<uint8_t> rows(DataFile& d, int first, int count) {
  static const char* cities[] = {"Oslo", "Lima", "Rome", "Kyiv", "Pune"};
  std::vector<uint8_t> all;
  for (int i = 0; i < count; ++i) {
    auto b = d.buffer();
    const int id = first + (i * 7919) % count;
    rectest::put_long(b, d.offset_of(1), id);
    rectest::put_text(b, d.offset_of(2), ("name " + std::to_string(id)).c_str(), 20);
    rectest::put_text(b, d.offset_of(3), cities[(id * 31) % 5], 12);
    all.insert(all.end(), b.begin(), b.end());
  }
  return all;
}

// Twenty records, and for a reuse file records 4 and 9 deleted, so a chain
// waits to be taken from.
void base(DataFile& d) {
  auto b = rows(d, 1, 20);
  ASSERT_EQ(dinsertn(b.data(), d.data_size(), 20, d.f()), 20) << derrmsg();
  if ((d.f()->flags & kFlagReuse) == 0) return;
  auto one = d.buffer();
  for (int32_t r : {4, 9}) {
    ASSERT_GT(dget(one.data(), r, d.f()), 0);
    ASSERT_GT(ddelete(d.f()), 0);
  }
}

struct Method {
  const char* name;
  uint16_t method, flags;
};

class InsertN : public ::testing::TestWithParam<Method> {};

TEST_P(InsertN, ABatchWritesWhatSingleInsertsWriteAtEveryBatchSize) {
  const Method m = GetParam();
  for (int per : {1, 7, 64, 500}) {
    SCOPED_TRACE("batches of " + std::to_string(per));
    DataFile one(customers(m.method, m.flags), "one"), many(customers(m.method, m.flags), "many");
    base(one);
    base(many);
    const int count = 400;
    auto b = rows(one, 1000, count);
    const size_t stride = one.data_size();
    for (int i = 0; i < count; ++i) ASSERT_GT(dinsert(b.data() + i * stride, one.f()), 0) << derrmsg();
    for (int i = 0; i < count; i += per) {
      const int k = std::min(per, count - i);
      ASSERT_EQ(dinsertn(b.data() + i * stride, stride, k, many.f()), k) << derrmsg();
    }
    EXPECT_EQ(many.f()->current_record, one.f()->current_record);
    EXPECT_EQ(many.data_bytes(), one.data_bytes());
    EXPECT_EQ(many.index_bytes(), one.index_bytes());
    EXPECT_TRUE(many.check().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, InsertN,
                         ::testing::Values(Method{"sequential", kSequential, 0}, Method{"indexed", kIndexed, 0},
                                           Method{"sequential_reuse", kSequential, kFlagReuse},
                                           Method{"indexed_reuse", kIndexed, kFlagReuse},
                                           Method{"hashed", kHashed, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InsertN, AnEntryAlreadyInTheIndexStopsTheBatchThereAsSingleInsertsStop) {
  // Ten records, then the data file cut back to five: the index still
  // names records 6 to 10, so a record 8 with record 8's old key meets its
  // own entry.
  DataFile one(customers(kIndexed, 0), "one"), many(customers(kIndexed, 0), "many");
  for (DataFile* d : {&one, &many}) {
    auto b = rows(*d, 1, 10);
    ASSERT_EQ(dinsertn(b.data(), d->data_size(), 10, d->f()), 10);
    auto data = d->data_bytes();
    data.resize(5 * d->f()->record_length);
    d->replace_files(data);
  }
  // Record 8 of rows(1, 10) has id 1 + (7 * 7919) % 10.
  const size_t stride = one.data_size();
  auto fresh = rows(one, 100, 2);
  auto old = rows(one, 1, 10);
  std::vector<uint8_t> b(fresh);
  b.insert(b.end(), old.begin() + 7 * stride, old.begin() + 8 * stride);
  auto more = rows(one, 200, 3);
  b.insert(b.end(), more.begin(), more.end());
  ASSERT_EQ(dinsert(b.data(), one.f()), 6);
  ASSERT_EQ(dinsert(b.data() + stride, one.f()), 7);
  (void)derror();
  ASSERT_EQ(dinsert(b.data() + 2 * stride, one.f()), -1);
  const int single_error = derror();
  EXPECT_EQ(single_error, derr::kIndexInconsistent);
  (void)derror();
  EXPECT_EQ(dinsertn(b.data(), stride, 6, many.f()), 2);
  EXPECT_EQ(derror(), single_error);
  EXPECT_EQ(many.data_bytes(), one.data_bytes());
  EXPECT_EQ(many.data_bytes().size(), 7u * many.f()->record_length);
  EXPECT_EQ(many.index_bytes(), one.index_bytes());
}

// dappendn writes the data file as dinsertn does, but names none of the
// records it appends in an index; the index built from the records then
// is the one built from dinsertn's.
TEST(InsertN, AppendWritesTheSameRecordsWithoutEntriesForTheIndexToBeBuiltAfter) {
  for (uint16_t flags : {uint16_t(0), uint16_t(kFlagReuse)}) {
    SCOPED_TRACE(flags);
    DataFile one(customers(kIndexed, flags), "one"), many(customers(kIndexed, flags), "many");
    const int count = 400, per = 64;
    auto b = rows(one, 1, count);
    const size_t stride = one.data_size();
    for (int i = 0; i < count; i += per) {
      const int k = std::min(per, count - i);
      ASSERT_EQ(dinsertn(b.data() + i * stride, stride, k, one.f()), k) << derrmsg();
      ASSERT_EQ(dappendn(b.data() + i * stride, stride, k, many.f()), k) << derrmsg();
    }
    EXPECT_EQ(many.f()->current_record, one.f()->current_record);
    EXPECT_EQ(many.data_bytes(), one.data_bytes());
    EXPECT_FALSE(many.check().empty());  // the index does not name them yet
    ASSERT_EQ(dxrebuild(one.f()), 1) << derrmsg();
    ASSERT_EQ(dxrebuild(many.f()), 1) << derrmsg();
    EXPECT_TRUE(many.check().empty());
    EXPECT_EQ(many.index_bytes(), one.index_bytes());
  }
}

TEST(InsertN, NothingToInsertChangesNothing) {
  DataFile d(customers(kIndexed, 0));
  auto before = d.data_bytes();
  EXPECT_EQ(dinsertn(nullptr, d.data_size(), 0, d.f()), 0);
  EXPECT_EQ(d.data_bytes(), before);
}

}  // namespace
