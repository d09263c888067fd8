// Tests of the B-tree engine: insertion with splits and pushes, removal
// with borrowing and merging, the free list, searching and the cursor,
// checked against a std::set model and the structural checker.
#include <algorithm>
#include <random>
#include <set>

#include "d/d.h"
#include "dxfixture.h"

namespace {

using dxtest::IndexFile;
using Entry = std::vector<uint8_t>;

dx::Part char_part(int16_t len) { return dx::Part{len, 0, 1, 1, 1}; }

std::string key20(int i) {
  char b[21];
  std::snprintf(b, sizeof b, "K%05d", i);
  std::string s(b);
  s.resize(20, ' ');
  return s;
}

TEST(DxTree, NineteenthInsertSplitsTheRootAroundTheTenth) {
  IndexFile f({char_part(20)});
  ASSERT_EQ(f.tree().m, 18);
  for (int i = 1; i <= 18; ++i) ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(i, key20(i).data()).data()), 1);
  EXPECT_EQ(f.root(), 2);  // the first node ever allocated
  ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(19, key20(19).data()).data()), 1);
  int32_t root = f.root();
  auto rb = f.block(root);
  dx::Node r{rb.data(), 18, 24};
  ASSERT_EQ(r.count(), 1);
  EXPECT_EQ(dx::entry_recno(r.entry(0)), 10);
  for (int c = 0; c < 2; ++c) {
    auto cb = f.block(r.child(c));
    EXPECT_EQ(dx::get16(cb.data()), 9) << "child " << c;
  }
  EXPECT_TRUE(f.check().problems.empty());
}

TEST(DxTree, DuplicateEntryIsRefusedEqualKeysAreKept) {
  IndexFile f({char_part(20)});
  auto a = f.entry(5, key20(1).data());
  auto b = f.entry(3, key20(1).data());
  EXPECT_EQ(dx::tree_insert(f.tree(), a.data()), 1);
  EXPECT_EQ(dx::tree_insert(f.tree(), b.data()), 1);
  EXPECT_EQ(dx::tree_insert(f.tree(), a.data()), dx::kDuplicate);
  auto all = f.entries();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(dx::entry_recno(all[0].data()), 3);  // ties ordered by record number
  EXPECT_EQ(dx::entry_recno(all[1].data()), 5);
  EXPECT_EQ(dx::tree_delete(f.tree(), f.entry(4, key20(1).data()).data()), dx::kMissing);
}

TEST(DxTree, DeletingTheOnlyEntryFreesItsBlockForReuse) {
  IndexFile f({char_part(20)});
  auto a = f.entry(1, key20(1).data());
  ASSERT_EQ(dx::tree_insert(f.tree(), a.data()), 1);
  ASSERT_EQ(f.root(), 2);
  ASSERT_EQ(dx::tree_delete(f.tree(), a.data()), 1);
  EXPECT_EQ(f.root(), 0);
  EXPECT_EQ(f.free_head(), 2);
  auto fb = f.block(2);
  EXPECT_EQ(dx::get16(fb.data()), -1);
  EXPECT_EQ(dx::get32(fb.data() + 2), 0);
  ASSERT_EQ(dx::tree_insert(f.tree(), a.data()), 1);
  EXPECT_EQ(f.root(), 2);
  EXPECT_EQ(f.free_head(), 0);
  EXPECT_EQ(f.all_bytes().size(), 3u * 512);
}

TEST(DxTree, FullLeafPushesIntoItsNeighbourBeforeSplitting) {
  IndexFile f({char_part(20)});
  for (int i = 1; i <= 19; ++i) ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(i, key20(i * 10).data()).data()), 1);
  // Root [100], left leaf 9 entries, right 9. Fill the left leaf to 18.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(100 + i, key20(1 + i).data()).data()), 1);
  int64_t size = f.all_bytes().size();
  // One more below the root's entry: the left leaf is full and the right has room.
  ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(200, key20(11).data()).data()), 1);
  EXPECT_EQ(static_cast<int64_t>(f.all_bytes().size()), size);  // no block added
  auto rb = f.block(f.root());
  EXPECT_EQ(dx::get16(rb.data()), 1);
  EXPECT_TRUE(f.check().problems.empty());
  EXPECT_EQ(f.entries().size(), 29u);
}

TEST(DxTree, LocateAndWalkInIndexOrder) {
  IndexFile f({char_part(20)});
  for (int i = 0; i < 500; ++i) ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(i + 1, key20(i * 2).data()).data()), 1);
  bool failed;
  // Exact key with record number 0 gives the first entry with that key.
  EXPECT_EQ(dx::tree_locate(f.tree(), f.entry(0, key20(300).data()).data(), false, &failed), 151);
  EXPECT_EQ(dx::tree_next(f.tree(), &failed), 152);
  // A key between two gives the next one.
  EXPECT_EQ(dx::tree_locate(f.tree(), f.entry(0, key20(301).data()).data(), false, &failed), 152);
  EXPECT_EQ(dx::tree_locate(f.tree(), f.entry(0, key20(999).data()).data(), false, &failed), -1);
  EXPECT_FALSE(failed);
  ASSERT_EQ(dx::tree_first(f.tree()), 1);
  for (int i = 1; i <= 500; ++i) ASSERT_EQ(dx::tree_next(f.tree(), &failed), i);
  EXPECT_EQ(dx::tree_next(f.tree(), &failed), -1);
  EXPECT_FALSE(failed);
}

TEST(DxTree, CursorContinuesAfterTheLeafItStoodInIsSplit) {
  IndexFile f({char_part(20)});
  for (int i = 1; i <= 18; ++i) ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(i, key20(i * 10).data()).data()), 1);
  bool failed;
  ASSERT_EQ(dx::tree_first(f.tree()), 1);
  for (int i = 1; i <= 12; ++i) ASSERT_EQ(dx::tree_next(f.tree(), &failed), i);
  // Split the only leaf, inserting before and after the cursor.
  ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(50, key20(5).data()).data()), 1);
  ASSERT_EQ(dx::tree_insert(f.tree(), f.entry(51, key20(125).data()).data()), 1);
  EXPECT_EQ(dx::tree_next(f.tree(), &failed), 51);
  for (int i = 13; i <= 18; ++i) EXPECT_EQ(dx::tree_next(f.tree(), &failed), i);
  EXPECT_EQ(dx::tree_next(f.tree(), &failed), -1);
}

TEST(DxTree, EmptyIndexHasNothingToFind) {
  IndexFile f({char_part(20)});
  bool failed;
  ASSERT_EQ(dx::tree_first(f.tree()), 1);
  EXPECT_EQ(f.cursor_block(), 0);
  EXPECT_EQ(dx::tree_next(f.tree(), &failed), -1);
  EXPECT_EQ(dx::tree_locate(f.tree(), f.entry(0, key20(1).data()).data(), false, &failed), -1);
  EXPECT_EQ(dx::tree_delete(f.tree(), f.entry(1, key20(1).data()).data()), dx::kMissing);
}

// Random inserts and deletes against a std::set model, over key types and
// lengths (and so node capacities).
struct ModelCase {
  const char* name;
  std::vector<dx::Part> parts;
  int distinct;  // key values drawn from 0..distinct-1
};

class DxTreeModel : public ::testing::TestWithParam<ModelCase> {};

Entry make_key(const ModelCase& c, std::mt19937& rng, int v) {
  Entry k;
  for (const auto& p : c.parts) {
    std::vector<uint8_t> b(static_cast<size_t>(p.length), 0);
    switch (p.type) {
      case 2: dx::put16(b.data(), static_cast<int16_t>(v - c.distinct / 2)); break;
      case 9: case 4: case 8: dx::put32(b.data(), (v - c.distinct / 2) * 7919); break;
      case 3: case 5: { double d = (v - c.distinct / 2) / 4.0; std::memcpy(b.data(), &d, 8); break; }
      case 6: b[0] = static_cast<uint8_t>(v % 3 - 1); break;
      default: {
        std::snprintf(reinterpret_cast<char*>(b.data()), b.size(), "%0*d", std::min<int>(p.length - 1, 6), v);
        if (p.type == 1) std::replace(b.begin(), b.end(), uint8_t(0), uint8_t(' '));
      }
    }
    k.insert(k.end(), b.begin(), b.end());
  }
  (void)rng;
  return k;
}

TEST_P(DxTreeModel, MatchesTheModelAndStaysSound) {
  const ModelCase& c = GetParam();
  IndexFile f(c.parts);
  auto less = [&](const Entry& a, const Entry& b) { return dx::compare(f.tree(), a.data(), b.data(), true) < 0; };
  std::set<Entry, decltype(less)> model(less);
  const uint32_t seed = 20261222;
  std::mt19937 rng(seed);
  const int steps = 4000;
  for (int step = 0; step < steps; ++step) {
    bool ins = model.empty() || rng() % 100 < 60;
    Entry e;
    if (ins) {
      Entry k = make_key(c, rng, static_cast<int>(rng() % c.distinct));
      e = f.entry(static_cast<int32_t>(rng() % 3000 + 1), k.data());
      int want = model.count(e) ? dx::kDuplicate : 1;
      ASSERT_EQ(dx::tree_insert(f.tree(), e.data()), want) << "seed " << seed << " step " << step;
      model.insert(e);
    } else if (rng() % 10 == 0) {
      Entry k = make_key(c, rng, static_cast<int>(rng() % c.distinct));
      e = f.entry(static_cast<int32_t>(rng() % 3000 + 1), k.data());
      int want = model.count(e) ? 1 : dx::kMissing;
      ASSERT_EQ(dx::tree_delete(f.tree(), e.data()), want) << "seed " << seed << " step " << step;
      model.erase(e);
    } else {
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      e = *it;
      ASSERT_EQ(dx::tree_delete(f.tree(), e.data()), 1) << "seed " << seed << " step " << step;
      model.erase(it);
    }
    if (step % 97 == 0 || step == steps - 1) {
      auto rep = f.check();
      ASSERT_TRUE(rep.problems.empty()) << rep.problems[0] << " seed " << seed << " step " << step;
      auto got = f.entries();
      ASSERT_EQ(got.size(), model.size()) << "seed " << seed << " step " << step;
      ASSERT_TRUE(std::equal(got.begin(), got.end(), model.begin())) << "seed " << seed << " step " << step;
      EXPECT_EQ(rep.unreached, 0) << "seed " << seed << " step " << step;
    }
  }
  // Index order through the cursor, and located entries, agree too.
  bool failed;
  ASSERT_EQ(dx::tree_first(f.tree()), 1);
  for (const Entry& e : model) ASSERT_EQ(dx::tree_next(f.tree(), &failed), dx::entry_recno(e.data()));
  EXPECT_EQ(dx::tree_next(f.tree(), &failed), -1);
  for (const Entry& e : model)
    ASSERT_EQ(dx::tree_locate(f.tree(), e.data(), false, &failed), dx::entry_recno(e.data()));
}

INSTANTIATE_TEST_SUITE_P(
    KeyTypes, DxTreeModel,
    ::testing::Values(ModelCase{"long", {{4, 0, 9, 1, 4}}, 400},
                      ModelCase{"integer", {{2, 0, 2, 1, 2}}, 200},
                      ModelCase{"char20", {{20, 0, 1, 1, 1}}, 300},
                      ModelCase{"string8", {{8, 0, 7, 1, 1}}, 300},
                      ModelCase{"real", {{8, 0, 3, 1, 8}}, 300},
                      ModelCase{"money_date", {{8, 0, 5, 1, 8}, {4, 8, 4, 1, 4}}, 100},
                      ModelCase{"time", {{4, 0, 8, 1, 4}}, 300},
                      ModelCase{"boolean", {{1, 0, 6, 1, 1}}, 3},
                      ModelCase{"char100", {{100, 0, 1, 1, 1}}, 300},   // M = 4
                      ModelCase{"char240", {{240, 0, 1, 1, 1}}, 300}),  // M = 2
    [](const auto& info) { return std::string(info.param.name); });

// A step from an entry of an inner node goes down the leftmost path of the
// next child without comparing keys: it must land where a search for the
// first entry after the one left lands, the cursor included, on a deep
// tree that grows while it is walked.
TEST(DxTree, StepFromAnInnerEntryLandsWhereTheSearchForTheNextLands) {
  IndexFile f({char_part(20)});
  dx::Tree& t = f.tree();
  for (int i = 0; i < 3000; ++i) {
    const int k = (i * 7919) % 3000 * 2;  // even keys, scattered
    ASSERT_EQ(dx::tree_insert(t, f.entry(k + 1, key20(k).data()).data()), 1);
  }
  // The reference: a cursor of its own, moved by searching.
  int32_t ref_block = 0;
  int16_t ref_pos = -1;
  uint8_t ref_node[dx::kBlockSize] = {};
  dx::Tree ref = t;
  ref.cur = dx::Cursor{&ref_block, &ref_pos, ref_node};
  ASSERT_EQ(dx::tree_first(t), 1);
  bool failed = false;
  int steps = 0, from_inner = 0, added = 0;
  std::vector<uint8_t> last;
  for (;;) {
    const int32_t b = f.cursor_block();
    const int pos = f.cursor_pos();
    const uint8_t* p = dx::index_cache().peek(t.fd, static_cast<int64_t>(b) * dx::kBlockSize, dx::kBlockSize);
    ASSERT_NE(p, nullptr);
    const bool inner = !dx::Node{const_cast<uint8_t*>(p), t.m, t.esize}.leaf();
    int32_t want = -1;
    if (pos >= 0) {
      last.assign(dx::Node{const_cast<uint8_t*>(p), t.m, t.esize}.entry(pos),
                  dx::Node{const_cast<uint8_t*>(p), t.m, t.esize}.entry(pos) + t.esize);
      want = dx::tree_locate(ref, last.data(), true, &failed);
      ASSERT_FALSE(failed);
    }
    const int32_t got = dx::tree_next(t, &failed);
    ASSERT_FALSE(failed) << "step " << steps;
    if (pos >= 0) {
      ASSERT_EQ(got, want) << "step " << steps;
      if (got > 0) {
        ASSERT_EQ(f.cursor_block(), ref_block) << "step " << steps;
        ASSERT_EQ(f.cursor_pos(), ref_pos) << "step " << steps;
      }
    }
    from_inner += inner && pos >= 0;
    if (got < 0) break;
    if (++steps % 37 == 0) {  // odd keys, ahead of the cursor and behind it
      const int k = (steps * 104729) % 6000 | 1;
      if (dx::tree_insert(t, f.entry(100000 + steps, key20(k).data()).data()) == 1) ++added;
    }
  }
  EXPECT_GT(added, 20);
  EXPECT_GT(steps, 3000);
  EXPECT_GT(from_inner, 100);
  EXPECT_TRUE(f.check().problems.empty());
}

// With the node above the cursor's leaf noted (as a file's cursor notes
// it), the step past a leaf's last entry takes that node's entry instead of
// searching from the root. Over trees of several sizes, walked with no
// change, with inserts and with deletes between the steps, every step
// lands where a search for the first entry after the one left lands, the
// cursor included; and the walks without change take the shortcut.
TEST(DxTree, StepPastALeafThroughTheNodeAboveLandsWhereTheSearchLands) {
  struct Case {
    int entries;
    int change;  // 0: none, 1: inserts, 2: deletes, every 23rd step
  };
  const Case cases[] = {{5, 0}, {300, 0}, {3000, 0}, {20000, 0}, {3000, 1}, {3000, 2}, {20000, 1}, {20000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, change " << c.change);
    IndexFile f({char_part(20)});
    dx::Tree& t = f.tree();
    for (int i = 0; i < c.entries; ++i) {
      const int k = int((int64_t(i) * 7919) % c.entries) * 2;
      ASSERT_EQ(dx::tree_insert(t, f.entry(k + 1, key20(k).data()).data()), 1);
    }
    CursorParent parent;
    t.cur.parent = &parent;
    int32_t ref_block = 0;
    int16_t ref_pos = -1;
    uint8_t ref_node[dx::kBlockSize] = {};
    dx::Tree ref = t;
    ref.cur = dx::Cursor{&ref_block, &ref_pos, ref_node};
    ASSERT_EQ(dx::tree_first(t), 1);
    bool failed = false;
    int steps = 0, shortcuts = 0;
    std::vector<uint8_t> last;
    for (;;) {
      const int32_t b = f.cursor_block();
      const int pos = f.cursor_pos();
      const uint8_t* p = dx::index_cache().peek(t.fd, static_cast<int64_t>(b) * dx::kBlockSize, dx::kBlockSize);
      ASSERT_NE(p, nullptr);
      const dx::Node n{const_cast<uint8_t*>(p), t.m, t.esize};
      int32_t want = -1;
      if (pos >= 0) {
        last.assign(n.entry(pos), n.entry(pos) + t.esize);
        want = dx::tree_locate(ref, last.data(), true, &failed);
        ASSERT_FALSE(failed);
      }
      const bool at_leaf_end = n.leaf() && pos >= 0 && pos + 1 == n.count();
      const bool noted = at_leaf_end && parent.leaf == b && parent.generation == dx::index_cache().generation();
      const int32_t got = dx::tree_next(t, &failed);
      ASSERT_FALSE(failed) << "step " << steps;
      if (pos >= 0) {
        ASSERT_EQ(got, want) << "step " << steps;
        if (got > 0) {
          ASSERT_EQ(f.cursor_block(), ref_block) << "step " << steps;
          ASSERT_EQ(f.cursor_pos(), ref_pos) << "step " << steps;
        }
      }
      shortcuts += noted && got > 0 && f.cursor_block() == parent.block;
      if (got < 0) break;
      if (++steps % 23 == 0 && c.change != 0) {
        const int k = int((int64_t(steps) * 104729) % (2 * c.entries));
        if (c.change == 1) {
          (void)dx::tree_insert(t, f.entry(100000 + steps, key20(k | 1).data()).data());
        } else {
          (void)dx::tree_delete(t, f.entry((k & ~1) + 1, key20(k & ~1).data()).data());
        }
      }
    }
    EXPECT_GT(steps, c.entries / 2);
    if (c.change == 0 && c.entries >= 3000) {
      EXPECT_GT(shortcuts, c.entries / 40);
    }
    EXPECT_TRUE(f.check().problems.empty());
  }
}

}  // namespace
