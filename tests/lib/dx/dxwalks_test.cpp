// Tree walks at once: on index files large enough to be walked a thread
// per tree, the report must be the one of the walk of one tree after the
// other, and each tree's entries must be seen in the same order, sound or
// damaged; trees sharing a block are left to that walk.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "dxfixture.h"

namespace {

using dxtest::IndexFile;

std::vector<uint8_t> le16(int v) { return {uint8_t(v), uint8_t(v >> 8)}; }
std::vector<uint8_t> le32(int32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
}

std::string key(int i, int width) {
  char b[24];
  std::snprintf(b, sizeof b, "K%07d", i);
  std::string s(b);
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

// Two trees over one file: index 0 with 40-byte keys inserted in order,
// index 1 with 24-byte keys inserted in a scattered order; thousands of
// blocks.
struct TwoTrees {
  IndexFile f{{dx::Part{40, 0, 1, 1, 1}}};
  dx::Tree second;
  int32_t cb = 0;
  int16_t cp = -1;
  uint8_t node[dx::kBlockSize] = {};

  TwoTrees() {
    second = f.tree();
    second.index = 1;
    second.parts[0] = dx::Part{24, 0, 1, 1, 1};
    second.esize = 28;
    second.m = dx::node_capacity(28);
    second.cur = dx::Cursor{&cb, &cp, node};
    const int n = 24000;
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(dx::tree_insert(f.tree(), f.entry(i, key(i, 40).data()).data()), 1);
      const int j = static_cast<int>((static_cast<int64_t>(i) * 7919) % n) + 1;
      std::vector<uint8_t> e(28);
      dx::put32(e.data(), j);
      std::memcpy(e.data() + 4, key(j % 5000, 24).data(), 24);
      EXPECT_EQ(dx::tree_insert(second, e.data()), 1);
    }
  }
  std::vector<dx::Tree> trees() { return {f.tree(), second}; }
  int32_t root(int index) {
    auto b = f.block(0);
    return dx::get32(b.data() + dx::root_offset(index));
  }
  // The block reached from the root of index by taking child `which' of
  // every inner node (-1: the middle one), down to a leaf.
  int32_t leaf(int index, int which) {
    const dx::Tree& t = index == 0 ? f.tree() : second;
    int32_t b = root(index);
    for (;;) {
      auto bytes = f.block(b);
      dx::Node n{bytes.data(), t.m, t.esize};
      if (n.leaf()) return b;
      b = n.child(which < 0 ? n.count() / 2 : std::min(which, n.count()));
    }
  }
};

struct Walked {
  dx::CheckReport rep;
  std::map<int, std::vector<std::vector<uint8_t>>> seen;
};

Walked one_after_the_other(TwoTrees& t) {
  Walked w;
  const auto trees = t.trees();
  w.rep = dx::check_trees(t.f.fd(), trees, [&](int k, const uint8_t* e) {
    w.seen[k].emplace_back(e, e + trees[static_cast<size_t>(k)].esize);
  });
  return w;
}

// The walks at once; false when they leave the file to the other walk.
bool at_once(TwoTrees& t, Walked* w) {
  const auto trees = t.trees();
  std::vector<std::vector<std::vector<uint8_t>>> seen(trees.size());
  dx::TreeWalks walks(t.f.fd(), trees, [&](int k, const uint8_t* e) {
    seen[static_cast<size_t>(k)].emplace_back(e, e + trees[static_cast<size_t>(k)].esize);
  });
  EXPECT_TRUE(walks.started());
  if (!walks.finish(&w->rep)) return false;
  for (size_t k = 0; k < seen.size(); ++k)
    if (!seen[k].empty()) w->seen[static_cast<int>(k)] = std::move(seen[k]);
  return true;
}

void expect_same(const Walked& a, const Walked& b, const std::string& what) {
  EXPECT_EQ(a.rep.problems, b.rep.problems) << what;
  EXPECT_EQ(a.rep.problem_count, b.rep.problem_count) << what;
  EXPECT_EQ(a.rep.blocks, b.rep.blocks) << what;
  EXPECT_EQ(a.rep.free_blocks, b.rep.free_blocks) << what;
  EXPECT_EQ(a.rep.unreached, b.rep.unreached) << what;
  EXPECT_EQ(a.rep.entries, b.rep.entries) << what;
  EXPECT_TRUE(a.seen == b.seen) << what;
}

TEST(DxWalks, SoundAndDamagedFilesReportAsWalkedOneTreeAfterTheOther) {
  struct Case {
    const char* what;
    std::function<void(TwoTrees&)> damage;
    bool problems;
  };
  const Case cases[] = {
      {"sound", [](TwoTrees&) {}, false},
      {"two entries of a middle leaf swapped",
       [](TwoTrees& t) {
         const int32_t b = t.leaf(0, -1);
         auto bytes = t.f.block(b);
         dx::Node n{bytes.data(), t.f.tree().m, t.f.esize()};
         std::vector<uint8_t> e0(n.entry(0), n.entry(0) + t.f.esize()), e1(n.entry(1), n.entry(1) + t.f.esize());
         t.f.patch(int64_t(b) * 512 + (n.entry(0) - bytes.data()), e1);
         t.f.patch(int64_t(b) * 512 + (n.entry(1) - bytes.data()), e0);
       },
       true},
      {"a leaf's count out of range in each tree",
       [](TwoTrees& t) {
         t.f.patch(int64_t(t.leaf(0, 0)) * 512, le16(999));
         t.f.patch(int64_t(t.leaf(1, 1000)) * 512, le16(-5));
       },
       true},
      {"a child outside the file",
       [](TwoTrees& t) { t.f.patch(int64_t(t.root(1)) * 512 + 2 + 4, le32(9999999)); }, true},
      {"the last leaf of the file cut off",
       [](TwoTrees& t) {
         const int32_t b = t.leaf(1, 1 << 20);
         t.f.patch(int64_t(b) * 512, le16(0));
       },
       true},
      {"the free list into a tree",
       [](TwoTrees& t) { t.f.patch(dx::root_offset(dx::kFreeListSlot), le32(t.leaf(0, 3))); }, true},
  };
  for (const Case& c : cases) {
    TwoTrees t;
    c.damage(t);
    const Walked serial = one_after_the_other(t);
    EXPECT_EQ(serial.rep.problem_count > 0, c.problems) << c.what;
    ASSERT_GT(serial.rep.blocks, dx::kAtOnceBlocks) << c.what;
    Walked parallel;
    ASSERT_TRUE(at_once(t, &parallel)) << c.what;
    expect_same(parallel, serial, c.what);
  }
}

TEST(DxWalks, TreesSharingABlockAreLeftToTheWalkOneAfterTheOther) {
  TwoTrees t;
  auto root0 = t.f.block(t.root(0));
  dx::Node r0{root0.data(), t.f.tree().m, t.f.esize()};
  t.f.patch(int64_t(t.root(1)) * 512 + 2, le32(r0.child(0)));
  Walked parallel;
  EXPECT_FALSE(at_once(t, &parallel));
  const Walked serial = one_after_the_other(t);
  bool named = false;
  for (const std::string& p : serial.rep.problems) named = named || p.find("I7") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST(DxWalks, SmallFilesAndChangesInTheCache) {
  // A small file is walked one tree after the other.
  IndexFile small({dx::Part{8, 0, 1, 1, 1}});
  for (int i = 1; i <= 50; ++i) ASSERT_EQ(dx::tree_insert(small.tree(), small.entry(i, key(i, 8).data()).data()), 1);
  dx::TreeWalks none(small.fd(), {small.tree()}, [](int, const uint8_t*) {});
  EXPECT_FALSE(none.started());
  dx::CheckReport rep;
  EXPECT_FALSE(none.finish(&rep));
  // Changes still held by the block cache are part of the file walked.
  TwoTrees t;
  for (int i = 30001; i <= 30100; ++i)
    ASSERT_EQ(dx::tree_insert(t.f.tree(), t.f.entry(i, key(i, 40).data()).data()), 1);
  Walked parallel;
  ASSERT_TRUE(at_once(t, &parallel));
  EXPECT_EQ(parallel.rep.entries, (std::vector<int64_t>{24100, 24000}));
  EXPECT_EQ(parallel.rep.problem_count, 0);
  expect_same(parallel, one_after_the_other(t), "after more inserts");
}

}  // namespace
