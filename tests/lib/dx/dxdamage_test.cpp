// Damage tests: a three-level index is patched at a documented offset; each
// engine routine must then fail with error 1028 pending (never crash, loop
// or read outside the file), searches must leave the file byte-identical,
// and the checker must name the broken invariant.
#include <gtest/gtest.h>

#include "dxfixture.h"
#include "err/derror.h"

namespace {

using dxtest::IndexFile;

std::string key100(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "K%05d", i);
  std::string s(b);
  s.resize(100, ' ');
  return s;
}

// 40 keys of 100 bytes (M = 4): a tree of three levels.
void build(IndexFile& f) {
  for (int i = 1; i <= 40; ++i)
    ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(i, key100(i).data()).data()), 1);
}

std::vector<uint8_t> le16(int v) { return {uint8_t(v), uint8_t(v >> 8)}; }
std::vector<uint8_t> le32(int32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
}

enum class Where { RootTable, Root, RootChild0, FreeListSlot };

struct Damage {
  const char* what;
  Where where;
  int offset;  // inside that block (or of the root table)
  int value;   // 16-bit at counts, 32-bit elsewhere
  bool word16;
  const char* invariant;  // expected in the checker's report
};

class DxDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(DxDamage, FailsWithNumberedErrorAndNoHarm) {
  const Damage& d = GetParam();
  IndexFile f({dx::Part{100, 0, 1, 1, 1}});
  build(f);
  int32_t root = f.root();
  auto rb = f.block(root);
  dx::Node r{rb.data(), f.tree().m, f.esize()};
  ASSERT_FALSE(r.leaf());
  int64_t blocks = static_cast<int64_t>(f.all_bytes().size()) / 512;
  int value = d.value == -1000 ? static_cast<int>(blocks) : d.value;  // -1000: past the end
  if (d.value == -2000) value = root;                                 // -2000: back to the root
  int64_t base = 0;
  switch (d.where) {
    case Where::RootTable: base = 0; break;
    case Where::Root: base = int64_t(root) * 512; break;
    case Where::RootChild0: base = int64_t(r.child(0)) * 512; break;
    case Where::FreeListSlot: base = 0; break;
  }
  f.patch(base + d.offset, d.word16 ? le16(value) : le32(value));
  if (d.where == Where::FreeListSlot && d.value == -2000) {
    // A loop in the free list: two free blocks naming each other.
    f.patch(blocks * 512, std::vector<uint8_t>(1024, 0));
    f.patch(blocks * 512, le16(-1));
    f.patch(blocks * 512 + 2, le32(static_cast<int32_t>(blocks + 1)));
    f.patch((blocks + 1) * 512, le16(-1));
    f.patch((blocks + 1) * 512 + 2, le32(static_cast<int32_t>(blocks)));
    f.patch(508, le32(static_cast<int32_t>(blocks)));
  }
  auto before = f.all_bytes();
  (void)derror();

  auto rep = f.check();
  ASSERT_FALSE(rep.problems.empty()) << d.what;
  bool named = false;
  for (const auto& p : rep.problems) named = named || p.find(d.invariant) != std::string::npos;
  EXPECT_TRUE(named) << d.what << ": " << rep.problems[0];

  if (d.where == Where::FreeListSlot) {
    // Trees are sound; growing must not loop and must not corrupt them.
    for (int i = 41; i <= 120; ++i) (void)dx::tree_insert(f.tree(), f.entry(i, key100(i).data()).data());
    return;
  }
  bool failed = false;
  int32_t got = -1;
  // Search for every key: at least one path crosses the damage.
  bool any_failed = false;
  for (int i = 1; i <= 40; ++i) {
    got = dx::tree_locate(f.tree(), f.entry(0, key100(i).data()).data(), false, &failed);
    if (failed) {
      any_failed = true;
      EXPECT_EQ(derror(), derr::kIndexInconsistent) << d.what;
      EXPECT_EQ(got, -1);
    }
  }
  EXPECT_TRUE(any_failed) << d.what;
  EXPECT_EQ(f.all_bytes(), before) << d.what;
  // A full walk ends (with an error) rather than looping.
  if (dx::tree_first(f.tree()) == 1) {
    int n = 0;
    while (dx::tree_next(f.tree(), &failed) > 0 && n < 1000) ++n;
    EXPECT_LT(n, 1000) << d.what;
  }
  (void)derror();
  // Changes across the damage fail with an error pending.
  int ins_fail = 0;
  for (int i = 1; i <= 40; ++i) {
    int res = dx::tree_insert(f.tree(), f.entry(100 + i, key100(i).data()).data());
    if (res == 0) {
      ++ins_fail;
      EXPECT_NE(derror(), 0);
    }
  }
  EXPECT_GT(ins_fail, 0) << d.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DxDamage,
    ::testing::Values(
        Damage{"root count above M", Where::Root, 0, 5, true, "I2"},
        Damage{"root count -1", Where::Root, 0, -1, true, "I2"},
        Damage{"root child 1 is 0", Where::Root, 2 + 4, 0, false, "I3"},
        Damage{"root child 1 is 1", Where::Root, 2 + 4, 1, false, "I3"},
        Damage{"root child 1 past the end", Where::Root, 2 + 4, -1000, false, "I3"},
        Damage{"inner child 0 names the root", Where::RootChild0, 2, -2000, false, "I7"},
        Damage{"leaf-level count above M", Where::RootChild0, 0, 9, true, "I2"},
        Damage{"root table past the end", Where::RootTable, 0, -1000, false, "I1"},
        Damage{"root table names block 1", Where::RootTable, 0, 1, false, "I1"},
        Damage{"free list loop", Where::FreeListSlot, 508, -2000, false, "I8"}),
    [](const auto& info) {
      std::string s = info.param.what;
      for (char& c : s) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return s;
    });

TEST(DxDamageFile, FileShorterThanItsHeader) {
  IndexFile f({dx::Part{8, 0, 1, 1, 1}});
  (void)sys::file_truncate(f.fd(), 100);
  (void)derror();
  bool failed;
  EXPECT_EQ(dx::tree_locate(f.tree(), f.entry(0, "abcdefgh").data(), false, &failed), -1);
  EXPECT_TRUE(failed);
  EXPECT_EQ(derror(), derr::kIndexInconsistent);
  EXPECT_FALSE(f.check().problems.empty());
}

}  // namespace

namespace {

// Damage that engine routines need not trip over, but the checker names.
TEST(DxCheckOnly, OrderFillAndDepth) {
  struct Case {
    const char* what;
    const char* invariant;
  } cases[] = {{"two entries of a leaf swapped", "I4"},
               {"a leaf holding fewer than N", "I5"},
               {"a leaf one level too deep", "I6"}};
  for (const Case& c : cases) {
    IndexFile f({dx::Part{100, 0, 1, 1, 1}});
    build(f);
    auto rb = f.block(f.root());
    dx::Node r{rb.data(), f.tree().m, f.esize()};
    int32_t inner = r.child(0);
    auto ib = f.block(inner);
    dx::Node in{ib.data(), f.tree().m, f.esize()};
    int32_t leaf = in.child(0);
    auto lb = f.block(leaf);
    dx::Node l{lb.data(), f.tree().m, f.esize()};
    std::string w = c.what;
    if (w.find("swapped") != std::string::npos) {
      std::vector<uint8_t> e0(l.entry(0), l.entry(0) + f.esize()), e1(l.entry(1), l.entry(1) + f.esize());
      f.patch(int64_t(leaf) * 512 + (l.entry(0) - lb.data()), e1);
      f.patch(int64_t(leaf) * 512 + (l.entry(1) - lb.data()), e0);
    } else if (w.find("fewer") != std::string::npos) {
      f.patch(int64_t(leaf) * 512, le16(1));
    } else {
      // The inner node's first child becomes the other inner node: its
      // leaves then sit one level deeper than their cousins.
      f.patch(int64_t(inner) * 512 + 2, le32(r.child(1)));
    }
    auto rep = f.check();
    bool named = false;
    for (const auto& p : rep.problems) named = named || p.find(c.invariant) != std::string::npos;
    EXPECT_TRUE(named) << c.what << ": " << (rep.problems.empty() ? "no problem" : rep.problems[0]);
  }
}

}  // namespace

namespace {

// Entries that lie beyond a bound their node inherits, while every node
// stays sorted inside: lookups would miss them, so the checker must say so.
// A bound comes from the separator just above (an inner node's entry and
// the leaves on either side of it) or from two levels up (a root entry and
// the leaves at the edges of the subtrees on either side of it).
struct Slot {
  int32_t block;
  int entry;
};

enum class Change { Swap, CopyFirstOverSecond };
enum class Bound { Upper, Lower, Both };

struct Beyond {
  const char* what;
  bool two_levels;  // the root's entry rather than an inner node's
  // Which two slots: 0 the separator, 1 the last entry left of it, 2 the
  // first entry right of it.
  int a, b;
  Change change;
  Bound expected;
};

void PrintTo(const Beyond& c, std::ostream* os) { *os << c.what; }

class DxBounds : public ::testing::TestWithParam<Beyond> {};

TEST_P(DxBounds, EntriesBeyondTheirParentsBoundAreNamed) {
  const Beyond& c = GetParam();
  IndexFile f({dx::Part{100, 0, 1, 1, 1}});
  build(f);
  ASSERT_EQ(f.check().problems, std::vector<std::string>{});
  auto node = [&](int32_t b) { return f.block(b); };
  auto count = [&](int32_t b) { auto x = node(b); return dx::Node{x.data(), f.tree().m, f.esize()}.count(); };
  auto child = [&](int32_t b, int i) { auto x = node(b); return dx::Node{x.data(), f.tree().m, f.esize()}.child(i); };
  const int32_t root = f.root();
  const int32_t inner0 = child(root, 0), inner1 = child(root, 1);
  ASSERT_NE(child(inner0, 0), 0) << "the tree must have three levels";
  // The separator and the leaves beside it.
  Slot sep{}, left{}, right{};
  if (c.two_levels) {
    sep = {root, 0};
    const int32_t l = child(inner0, count(inner0)), r = child(inner1, 0);
    left = {l, count(l) - 1};
    right = {r, 0};
  } else {
    sep = {inner0, 0};
    const int32_t l = child(inner0, 0), r = child(inner0, 1);
    left = {l, count(l) - 1};
    right = {r, 0};
  }
  ASSERT_EQ(child(left.block, 0), 0);
  ASSERT_EQ(child(right.block, 0), 0);
  const Slot slots[] = {sep, left, right};
  const Slot a = slots[c.a], b = slots[c.b];
  auto offset = [&](Slot s) {
    return int64_t(s.block) * 512 + dx::entry_offset(f.tree().m, f.esize(), s.entry);
  };
  auto read = [&](Slot s) {
    auto x = node(s.block);
    dx::Node n{x.data(), f.tree().m, f.esize()};
    return std::vector<uint8_t>(n.entry(s.entry), n.entry(s.entry) + f.esize());
  };
  const std::vector<uint8_t> ea = read(a), eb = read(b);
  f.patch(offset(b), ea);
  if (c.change == Change::Swap) f.patch(offset(a), eb);
  // The leaf entries now in the left leaf's last and the right leaf's first
  // slot are the ones out of place.
  std::vector<std::string> want;
  char line[200];
  if (c.expected != Bound::Lower) {
    std::snprintf(line, sizeof line, "index #0: I4 block %d entries reach past their parent's bound",
                  static_cast<int>(left.block));
    want.push_back(line);
  }
  if (c.expected != Bound::Upper) {
    std::snprintf(line, sizeof line, "index #0: I4 block %d entry 0 (record %d) is out of order",
                  static_cast<int>(right.block), static_cast<int>(dx::entry_recno(read(right).data())));
    want.push_back(line);
  }
  EXPECT_EQ(f.check().problems, want) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DxBounds,
    ::testing::Values(
        Beyond{"separator swapped with the last entry left of it", false, 0, 1, Change::Swap, Bound::Upper},
        Beyond{"separator copied over the last entry left of it", false, 0, 1, Change::CopyFirstOverSecond,
               Bound::Upper},
        Beyond{"separator swapped with the first entry right of it", false, 0, 2, Change::Swap, Bound::Lower},
        Beyond{"separator copied over the first entry right of it", false, 0, 2, Change::CopyFirstOverSecond,
               Bound::Lower},
        Beyond{"last entry of a leaf swapped with the first of the next", false, 1, 2, Change::Swap,
               Bound::Both},
        Beyond{"root entry swapped with the last entry left of it", true, 0, 1, Change::Swap, Bound::Upper},
        Beyond{"root entry copied over the last entry left of it", true, 0, 1, Change::CopyFirstOverSecond,
               Bound::Upper},
        Beyond{"root entry swapped with the first entry right of it", true, 0, 2, Change::Swap, Bound::Lower},
        Beyond{"root entry copied over the first entry right of it", true, 0, 2, Change::CopyFirstOverSecond,
               Bound::Lower},
        Beyond{"last leaf entry under one root child swapped with the first under the next", true, 1, 2,
               Change::Swap, Bound::Both}),
    [](const auto& info) {
      std::string s = info.param.what;
      for (char& ch : s) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

}  // namespace
