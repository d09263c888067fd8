// Tests of the index rebuild on whole data files: the trees it builds from
// the records hold exactly the entries that inserting the records one at a
// time gives, for keys of every type, compound keys, duplicates and sizes
// around node boundaries, whether the sort spills runs or not; they check
// clean, answer every find, and take inserts and deletes afterwards.
#include <random>
#include <set>

#include "dx/dxview.h"
#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

Shape mixed() {
  Shape s;
  s.method = kIndexed;
  s.fields = {{"code", kTypeChar, 6},   {"qty", kTypeInteger, 2},  {"name", kTypeString, 10},
              {"price", kTypeMoney, 8}, {"day", kTypeDate, 4},     {"marks", kTypeInteger, 6, 3},
              {"ok", kTypeBoolean, 1},  {"ratio", kTypeReal, 8},   {"big", kTypeLong, 4}};
  // Primary code; secondaries of every type, compound ones among them.
  s.indexes = {{1}, {2}, {3, 2}, {4}, {5}, {6}, {7, 8}, {9, 1}, {2, 7, 5}};
  return s;
}

enum class Order { Rising, Falling, Shuffled };

std::vector<uint8_t> record(DataFile& d, int i, std::mt19937& g) {
  auto b = d.buffer();
  char code[8];
  std::snprintf(code, sizeof code, "C%05d", i);
  rectest::put_text(b, d.offset_of(1), code, 6, i % 2 ? ' ' : '\0');
  rectest::put_int(b, d.offset_of(2), static_cast<int16_t>(static_cast<int>(g() % 61) - 30));  // many equal
  struct Name {
    const char* text;
    size_t size;  // bytes, the ending zero included
  };
  static const Name names[] = {{"", 1}, {"ab", 3}, {"ab\0x", 5}, {"zz", 3}, {"\xe9t\xe9", 4}, {"AB", 3}};
  const Name& name = names[g() % 6];
  std::memcpy(b.data() + d.offset_of(3), name.text, name.size);
  double money = (static_cast<int>(g() % 201) - 100) / 4.0;
  if (g() % 10 == 0) money = -0.0;
  std::memcpy(b.data() + d.offset_of(4), &money, 8);
  rectest::put_long(b, d.offset_of(5), static_cast<int32_t>(g() % 40) - 20);
  for (int k = 0; k < 3; ++k) rectest::put_int(b, d.offset_of(6) + 2 * k, static_cast<int16_t>(g() % 3));
  b[static_cast<size_t>(d.offset_of(7))] = static_cast<uint8_t>(g() % 3 == 0 ? 0x80 : g() % 2);
  double ratio = std::ldexp(static_cast<double>(g() % 1000) - 500, static_cast<int>(g() % 20) - 10);
  std::memcpy(b.data() + d.offset_of(8), &ratio, 8);
  rectest::put_long(b, d.offset_of(9), static_cast<int32_t>(g()) / 3);
  return b;
}

using Entries = std::vector<std::vector<std::vector<uint8_t>>>;  // per index

// Every entry of every index, in index order, and the checker's verdict.
Entries entries_of(DataFile& d, std::vector<std::string>* problems) {
  FileControlBlock* f = d.f();
  int list[dx::kMaxIndexes];
  int n = dixlist(f, list);
  std::vector<dx::Tree> trees;
  int16_t was = f->current_index;
  for (int k = 0; k < n; ++k) {
    dsetix(f, list[k]);
    dx::Tree t;
    EXPECT_TRUE(dx::view_of(f, &t));
    trees.push_back(t);
  }
  if (was >= 0) dsetix(f, was);
  Entries out(static_cast<size_t>(n));
  dx::check_trees(f->index_handle, trees, [&](int k, const uint8_t* e) {
    out[static_cast<size_t>(k)].emplace_back(e, e + trees[static_cast<size_t>(k)].esize);
  });
  *problems = d.check();
  return out;
}

struct Case {
  int records;
  Order order;
};

class BulkRebuild : public ::testing::TestWithParam<Case> {};

TEST_P(BulkRebuild, GivesTheTreesOfOneAtATimeInsertionAndTakesChanges) {
  const Case c = GetParam();
  DataFile d(mixed());
  std::mt19937 g(static_cast<unsigned>(c.records) * 3 + static_cast<unsigned>(c.order));
  std::vector<int> ids;
  for (int i = 0; i < c.records; ++i) ids.push_back(c.order == Order::Falling ? c.records - i : i);
  if (c.order == Order::Shuffled) std::shuffle(ids.begin(), ids.end(), g);
  std::vector<int32_t> recnos;
  for (int id : ids) {
    int32_t r = dinsert(record(d, id, g).data(), d.f());
    ASSERT_GT(r, 0) << derrmsg();
    recnos.push_back(r);
  }
  // Some records deleted, so that the data file holds dead ones too.
  auto buf = d.buffer();
  for (size_t k = 0; k < recnos.size(); k += 7) {
    ASSERT_EQ(dget(buf.data(), recnos[k], d.f()), recnos[k]);
    ASSERT_GT(ddelete(d.f()), 0);
  }
  std::vector<std::string> problems;
  const Entries inserted = entries_of(d, &problems);
  ASSERT_TRUE(problems.empty()) << problems[0];

  // Spilled to many runs (the smallest budget) and all in memory: the same
  // entries as insertion gave, and the same file both ways.
  ASSERT_EQ(dxrebuild(d.f(), {}, 1), 1) << derrmsg();
  EXPECT_EQ(entries_of(d, &problems), inserted);
  EXPECT_TRUE(problems.empty()) << problems[0];
  const auto spilled = d.index_bytes();
  ASSERT_EQ(dxrebuild(d.f()), 1) << derrmsg();
  EXPECT_EQ(entries_of(d, &problems), inserted);
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(d.index_bytes(), spilled);

  // Every active record is found by its key, and each index walks in the
  // order of its entries.
  for (size_t k = 0; k < recnos.size(); ++k) {
    if (k % 7 == 0) continue;
    ASSERT_EQ(dget(buf.data(), recnos[k], d.f()), recnos[k]);
    auto key = buf;
    EXPECT_EQ(dfindk(key.data(), d.f()), recnos[k]);
  }
  for (int index = 1; index < static_cast<int>(inserted.size()); ++index) {
    ASSERT_GT(dseti(index, d.f()), 0);
    std::vector<int32_t> walked;
    for (int32_t r = dfindfi(buf.data(), d.f()); r > 0; r = dfindni(buf.data(), d.f())) walked.push_back(r);
    std::vector<int32_t> want;
    for (const auto& e : inserted[static_cast<size_t>(index)]) want.push_back(dx::get32(e.data()));
    EXPECT_EQ(walked, want) << "index " << index;
  }
  (void)derror();

  // Changes on the built trees: a third of the records out, new ones in.
  for (size_t k = 1; k < recnos.size(); k += 3) {
    if (k % 7 == 0) continue;
    ASSERT_EQ(dget(buf.data(), recnos[k], d.f()), recnos[k]);
    ASSERT_GT(ddelete(d.f()), 0) << derrmsg();
  }
  for (int i = 0; i < 150; ++i) ASSERT_GT(dinsert(record(d, c.records + 1 + i, g).data(), d.f()), 0) << derrmsg();
  const Entries changed = entries_of(d, &problems);
  EXPECT_TRUE(problems.empty()) << problems[0];
  ASSERT_EQ(dxrebuild(d.f(), {}, 1), 1) << derrmsg();
  EXPECT_EQ(entries_of(d, &problems), changed);
  EXPECT_TRUE(problems.empty()) << problems[0];
}

// Sizes around the node capacities of the indexes (M is 36 for the 10-byte
// entries of the code, 50 for qty's 6 bytes, 28 for 14 bytes) and trees of
// several levels.
INSTANTIATE_TEST_SUITE_P(Sizes, BulkRebuild,
                         ::testing::Values(Case{0, Order::Rising}, Case{1, Order::Rising}, Case{2, Order::Falling},
                                           Case{28, Order::Rising}, Case{29, Order::Shuffled},
                                           Case{36, Order::Rising}, Case{37, Order::Falling},
                                           Case{50, Order::Shuffled}, Case{51, Order::Rising},
                                           Case{73, Order::Shuffled}, Case{1400, Order::Rising},
                                           Case{1500, Order::Falling}, Case{3000, Order::Shuffled}));

// A real key that is not a number has no place in a byte order: the file
// is then built one entry at a time, as before, and holds every entry.
TEST(BulkRebuildFallback, ARealKeyThatIsNotANumberIsBuiltOneAtATime) {
  Shape s;
  s.method = kSequential;
  s.fields = {{"id", kTypeLong, 4}, {"x", kTypeReal, 8}};
  s.indexes = {{1}, {2}};
  DataFile d(s);
  for (int i = 0; i < 100; ++i) {
    auto b = d.buffer();
    rectest::put_long(b, 0, i);
    double x = i == 50 ? std::nan("") : i;
    std::memcpy(b.data() + 4, &x, 8);
    ASSERT_GT(dinsert(b.data(), d.f()), 0);
  }
  ASSERT_EQ(dxrebuild(d.f(), {}, 1), 1) << derrmsg();
  std::vector<std::string> problems;
  Entries e = entries_of(d, &problems);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].size(), 100u);
}

}  // namespace

namespace {

// Asked to stop at its first look, or at a later one (the scan, the sort,
// the writing of the trees; the one-at-a-time way too), the rebuild gives
// up with 0 and no error recorded; asked never, it builds as without a
// stop. A rebuild after a stopped one makes the whole index again.
TEST(BulkRebuildStop, GivesUpWhenAskedAndRecordsNoError) {
  struct Kind {
    Shape shape;
    int records;
  };
  Shape real;
  real.method = kSequential;
  real.fields = {{"id", kTypeLong, 4}, {"x", kTypeReal, 8}};
  real.indexes = {{1}, {2}};
  const Kind kinds[] = {{mixed(), 9000}, {real, 9000}};
  for (const Kind& kind : kinds) {
    DataFile d(kind.shape);
    std::mt19937 g(7);
    for (int i = 0; i < kind.records; ++i) {
      std::vector<uint8_t> b;
      if (kind.shape.method == kSequential) {
        b = d.buffer();
        rectest::put_long(b, 0, i);
        double x = i == 50 ? std::nan("") : i;  // built one at a time
        std::memcpy(b.data() + 4, &x, 8);
      } else {
        b = record(d, i, g);
      }
      ASSERT_GT(dinsert(b.data(), d.f()), 0) << derrmsg();
    }
    std::vector<std::string> problems;
    const Entries inserted = entries_of(d, &problems);
    int looks = 0;
    ASSERT_EQ(dxrebuild(d.f(), {}, 0, [&] { return ++looks > 1000000; }), 1) << derrmsg();
    EXPECT_EQ(entries_of(d, &problems), inserted);
    const int all_looks = looks;
    EXPECT_GE(all_looks, 2);
    for (int at : {1, 2, all_looks}) {
      looks = 0;
      EXPECT_EQ(dxrebuild(d.f(), {}, 0, [&] { return ++looks >= at; }), 0) << "stopped at look " << at;
      EXPECT_EQ(derror(), 0) << "stopped at look " << at;
    }
    ASSERT_EQ(dxrebuild(d.f()), 1) << derrmsg();
    EXPECT_EQ(entries_of(d, &problems), inserted);
    EXPECT_TRUE(problems.empty()) << problems[0];
  }
}

}  // namespace
