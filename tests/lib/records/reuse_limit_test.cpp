// A hashed file with the reuse flag takes a new record into the first
// deleted slot met while probing, even when the probing then reaches its
// limit, but not into a slot met only as it reaches the limit (where a
// find stops, so the record could never be found). "file full" otherwise.
#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

// Seven slots, every key hashed to slot 1 (hash function 9 hashes to 0),
// linear probing: a run from slot 1 examines slots 1 to 5, the last as it
// reaches the probe limit of 4.
Shape shape() {
  Shape s;
  s.method = kHashed;
  s.flags = kFlagReuse;
  s.slots = 7;
  s.hash_function = 9;
  s.probe_method = kProbeLinear;
  s.fields = {{"code", kTypeChar, 2}, {"n", kTypeLong, 4}};
  s.indexes = {{1}};
  return s;
}

int32_t insert(DataFile& d, const char* code) {
  auto b = d.buffer();
  rectest::put_text(b, 0, code, 2);
  return dinsert(b.data(), d.f());
}

int32_t find(DataFile& d, const char* code) {
  auto b = d.buffer();
  rectest::put_text(b, 0, code, 2);
  return dfindk(b.data(), d.f());
}

struct Case {
  const char* what;
  int32_t deleted;   // the slot marked deleted after four inserts (0: none)
  int32_t expected;  // the slot the fifth record gets, -1 for file full
};

class ReuseAtTheLimit : public ::testing::TestWithParam<Case> {};

TEST_P(ReuseAtTheLimit, TheFirstDeletedSlotBeforeTheLimitTakesTheRecord) {
  const Case& c = GetParam();
  DataFile d(shape());
  for (const char* k : {"A", "B", "C", "D"}) ASSERT_GT(insert(d, k), 0) << derrmsg();
  std::vector<uint8_t> bytes = d.data_bytes();
  const size_t len = d.f()->record_length;
  bytes.resize(8 * len, 0);
  if (c.deleted > 0) {
    std::fill(bytes.begin() + static_cast<long>(c.deleted * len), bytes.begin() + static_cast<long>((c.deleted + 1) * len), 0);
    bytes[c.deleted * len] = kStatusDeleted;
  }
  d.replace_files(bytes);
  int32_t got = insert(d, "E");
  EXPECT_EQ(got, c.expected) << c.what;
  if (got < 0) {
    EXPECT_EQ(derror(), derr::kFileFull) << c.what;
    return;
  }
  EXPECT_EQ(find(d, "E"), got) << c.what << ": " << derrmsg();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReuseAtTheLimit,
    ::testing::Values(Case{"no deleted slot: the run reaches the limit at unused slot 5", 0, -1},
                      Case{"slot 4 deleted, met before the limit", 4, 4},
                      Case{"slot 2 deleted, met first", 2, 2},
                      Case{"slot 5 deleted, met only as the run reaches the limit", 5, -1}));

}  // namespace
