// Tests of dreadset and dgetbytes: records read as a set, in file order,
// then taken one by one with dgetbytes, give what dget gives for each
// number in turn (result, error, buffer, current record) for every access
// method, any order, repeats, refused numbers, deleted and unused records,
// at every batch size, and after records were changed between the set's
// read and the takes.
#include <algorithm>
#include <random>

#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

// id: long, name: char 20, city: char 12; primary key id.
Shape customers(uint16_t method, uint16_t flags) {
  Shape s;
  s.method = method;
  s.flags = flags;
  s.fields = {{"id", kTypeLong, 4}, {"name", kTypeChar, 20}, {"city", kTypeChar, 12}};
  s.indexes = {{1}};
  if (method == kHashed) s.slots = 64;
  return s;
}

// count records with ids 1.., then the 4th and 9th record (by number)
// deleted. The numbers of the records in the order of their numbers.
std::vector<int32_t> fill(DataFile& d, int count) {
  std::vector<uint8_t> all;
  for (int i = 0; i < count; ++i) {
    auto b = d.buffer();
    rectest::put_long(b, d.offset_of(1), 1 + i);
    rectest::put_text(b, d.offset_of(2), ("name " + std::to_string(i)).c_str(), 20);
    rectest::put_text(b, d.offset_of(3), i % 2 ? "Oslo" : "Lima", 12);
    all.insert(all.end(), b.begin(), b.end());
  }
  EXPECT_EQ(dinsertn(all.data(), d.data_size(), count, d.f()), count) << derrmsg();
  auto one = d.buffer();
  std::vector<int32_t> numbers;
  for (int32_t r = 1; static_cast<int>(numbers.size()) < count && r <= 50000; ++r)
    if (dget(one.data(), r, d.f()) == r) numbers.push_back(r);
  for (int k : {4, 9}) {
    EXPECT_EQ(dget(one.data(), numbers[k - 1], d.f()), numbers[k - 1]);
    EXPECT_GT(ddelete(d.f()), 0);
  }
  (void)derror();
  return numbers;
}

// A script's numbers 1 to count name the records in the order of their
// numbers (the same numbers but in a hashed file); others stay as they are.
std::vector<int32_t> numbered(const std::vector<int32_t>& records, const std::vector<int32_t>& numbers) {
  std::vector<int32_t> out;
  for (int32_t r : records) out.push_back(r >= 1 && r <= static_cast<int32_t>(numbers.size()) ? numbers[r - 1] : r);
  return out;
}

// After the read at position `after` of a script, record `record` gets a
// new name (dget, then dupdate).
struct Change {
  size_t after;
  int32_t record;
};

struct Taken {
  int32_t result;
  int error;
  std::vector<uint8_t> buffer;
  int32_t current;
  int flag;
  bool operator==(const Taken&) const = default;
};

Taken taken(DataFile& d, int32_t result, const std::vector<uint8_t>& buffer) {
  return {result, result < 0 ? derror() : 0, buffer, d.f()->current_record, d.f()->current_flag};
}

void apply(DataFile& d, const std::vector<Change>& changes, size_t position) {
  for (const Change& c : changes) {
    if (c.after != position) continue;
    auto b = d.buffer();
    ASSERT_GT(dget(b.data(), c.record, d.f()), 0);
    rectest::put_text(b, d.offset_of(2), ("changed " + std::to_string(position)).c_str(), 20);
    ASSERT_GT(dupdate(b.data(), d.f()), 0) << derrmsg();
  }
}

// The script read by dget, one number at a time.
std::vector<Taken> by_dget(DataFile& d, const std::vector<int32_t>& records, const std::vector<Change>& changes) {
  std::vector<Taken> out;
  for (size_t i = 0; i < records.size(); ++i) {
    auto b = d.buffer();
    const int32_t r = dget(b.data(), records[i], d.f());
    out.push_back(taken(d, r, b));
    apply(d, changes, i);
  }
  return out;
}

// The same script read per records at a time by dreadset, then taken.
std::vector<Taken> by_set(DataFile& d, const std::vector<int32_t>& records, const std::vector<Change>& changes,
                          size_t per) {
  std::vector<Taken> out;
  const size_t length = d.f()->record_length;
  for (size_t at = 0; at < records.size(); at += per) {
    const size_t n = std::min(per, records.size() - at);
    std::vector<uint8_t> bytes(n * length), held(n, 7);
    const uint64_t stamp = dreadset(d.f(), records.data() + at, static_cast<int32_t>(n), bytes.data(), held.data());
    for (size_t i = 0; i < n; ++i) {
      EXPECT_LE(held[i], 1);
      auto b = d.buffer();
      const int32_t r = held[i] ? dgetbytes(b.data(), records[at + i], d.f(), bytes.data() + i * length, stamp)
                                : dget(b.data(), records[at + i], d.f());
      out.push_back(taken(d, r, b));
      apply(d, changes, at + i);
    }
  }
  return out;
}

struct Method {
  const char* name;
  uint16_t method, flags;
};

class ReadSet : public ::testing::TestWithParam<Method> {};

TEST_P(ReadSet, TakesGiveWhatDgetGivesForEveryScriptAndBatchSize) {
  const Method m = GetParam();
  const int count = 30;
  struct Script {
    const char* title;
    std::vector<int32_t> records;
    std::vector<Change> changes;
  } scripts[] = {
      {"in order", {1, 2, 3, 5, 6, 7, 8, 10, 11, 30}, {}},
      {"backwards", {30, 29, 20, 11, 10, 8, 3, 2, 1}, {}},
      {"scattered with repeats", {17, 3, 17, 25, 1, 3, 30, 12, 12, 6}, {}},
      {"deleted records", {5, 4, 9, 10, 4}, {}},
      {"refused numbers", {0, -1, -2147483647 - 1, 65, 1000, 2147483647, 2, 40001}, {}},
      {"a later record changed", {7, 20, 3, 20, 7, 3}, {{0, 20}, {2, 7}}},
      {"the record just read changed", {11, 11, 12, 11}, {{0, 11}, {2, 12}}},
      {"empty", {}, {}},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.title);
    DataFile one(customers(m.method, m.flags), "one");
    const std::vector<int32_t> numbers = fill(one, count);
    std::vector<Change> changes = s.changes;
    for (Change& c : changes) c.record = numbered({c.record}, numbers)[0];
    const std::vector<int32_t> records = numbered(s.records, numbers);
    const std::vector<Taken> expected = by_dget(one, records, changes);
    for (size_t per : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{100}}) {
      SCOPED_TRACE("sets of " + std::to_string(per));
      DataFile many(customers(m.method, m.flags), "many");
      fill(many, count);
      EXPECT_EQ(by_set(many, records, changes, per), expected);
      EXPECT_EQ(many.data_bytes(), one.data_bytes());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, ReadSet,
                         ::testing::Values(Method{"sequential", kSequential, 0}, Method{"indexed", kIndexed, 0},
                                           Method{"sequential_reuse", kSequential, kFlagReuse},
                                           Method{"hashed", kHashed, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of more than a megabyte, records asked for at random with gaps of
// every width: runs split at their largest size and at wide gaps, and a
// record at the edge of a run is read whole.
TEST(ReadSet, RecordsAtRandomOverALargeFileComeWhole) {
  DataFile d(customers(kSequential, 0), "large");
  const int count = 40000;
  fill(d, count);
  ASSERT_GT(d.data_bytes().size(), size_t{1} << 20);
  std::mt19937 random(5);
  std::vector<int32_t> records;
  for (int i = 0; i < 6000; ++i) records.push_back(1 + static_cast<int32_t>(random() % (count + 50)));
  for (int32_t r = 1; r <= count; r += 997) records.push_back(r);  // evenly spread
  const std::vector<Taken> expected = by_dget(d, records, {});
  for (size_t per : {size_t{500}, records.size()}) {
    SCOPED_TRACE("sets of " + std::to_string(per));
    EXPECT_EQ(by_set(d, records, {}, per), expected);
  }
}

// Without the record cache the stamp still moves with every write.
TEST(ReadSet, ChangesAreSeenWithTheCacheOff) {
  dx::cache_enable(false);
  DataFile one(customers(kIndexed, 0), "one"), many(customers(kIndexed, 0), "many");
  fill(one, 12);
  fill(many, 12);
  const std::vector<int32_t> records = {3, 8, 3, 12, 8};
  const std::vector<Change> changes = {{0, 8}, {1, 3}};
  const auto expected = by_dget(one, records, changes);
  EXPECT_EQ(by_set(many, records, changes, records.size()), expected);
  dx::cache_enable(true);
}

}  // namespace
