// Tests of the shapes the B-tree takes: small trees laid out block by block
// (entries of 64 bytes, so M = 6 and N = 3), one insertion or removal, and
// every node compared with the shape the algorithm gives.
#include <string>
#include <utility>

#include "dxfixture.h"

namespace {

using dxtest::IndexFile;
using Bytes = std::vector<uint8_t>;

// Key length, entry size and node capacity of the trees of a test.
struct Geo {
  int key, e, m;
};
constexpr Geo kSix{60, 64, 6};   // 506 / 68 = 7: M = 6, N = 3
constexpr Geo kTwo{200, 204, 2};  // 506 / 208 = 2: M = 2, N = 1

struct Shape {
  std::vector<std::string> keys;  // record number i + 1 for key i of a node
  std::vector<int32_t> children;  // empty for a leaf
};

// Record numbers are taken from the keys ("K12" is record 12) so that an
// entry is named by its key alone.
int32_t recno_of(const std::string& k) { return std::stoi(k.substr(1)); }

Bytes key_of(const std::string& k, const Geo& g) {
  Bytes b(g.key, ' ');
  std::memcpy(b.data(), k.data(), k.size());
  return b;
}

Bytes entry_of(const std::string& k, const Geo& g = kSix) {
  Bytes e(g.e, 0);
  dx::put32(e.data(), recno_of(k));
  Bytes kb = key_of(k, g);
  std::memcpy(e.data() + 4, kb.data(), g.key);
  return e;
}

// The file: root table (index 0 rooted at `root`), block 1 zeros, then the
// nodes from block 2 on.
Bytes file_of(int32_t root, const std::vector<Shape>& nodes, const Geo& g = kSix) {
  Bytes f(1024 + 512 * nodes.size(), 0);
  dx::put32(f.data(), root);
  for (size_t n = 0; n < nodes.size(); ++n) {
    uint8_t* b = f.data() + 512 * (n + 2);
    dx::put16(b, static_cast<int16_t>(nodes[n].keys.size()));
    for (size_t i = 0; i < nodes[n].children.size(); ++i) dx::put32(b + 2 + 4 * i, nodes[n].children[i]);
    for (size_t i = 0; i < nodes[n].keys.size(); ++i) {
      Bytes e = entry_of(nodes[n].keys[i], g);
      std::memcpy(b + 6 + 4 * g.m + g.e * i, e.data(), g.e);
    }
  }
  return f;
}

std::string shape_at(const Bytes& f, int32_t blk, const Geo& g = kSix) {
  const uint8_t* b = f.data() + 512 * blk;
  int n = dx::get16(b);
  std::string s = "[";
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = b + 6 + 4 * g.m + g.e * i;
    std::string k(reinterpret_cast<const char*>(e + 4), g.key);
    k.erase(k.find_last_not_of(' ') + 1);
    if (dx::get32(e) != recno_of(k)) k.append("?");
    s.append(i ? " " : "").append(k);
  }
  s.append("]");
  if (dx::get32(b + 2) != 0)
    for (int i = 0; i <= n; ++i) s.append(" ").append(std::to_string(dx::get32(b + 2 + 4 * i)));
  return s;
}

struct Case {
  const char* what;
  int32_t root;
  std::vector<Shape> nodes;
  bool insert;
  const char* key;
  std::vector<std::pair<int32_t, const char*>> expect;  // block, shape
  int32_t root_after;
  int32_t free_after;
  Geo g = kSix;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class DxShape : public ::testing::TestWithParam<Case> {};

TEST_P(DxShape, OneChangeGivesTheExpectedShape) {
  const Case& c = GetParam();
  IndexFile f({dx::Part{static_cast<int16_t>(c.g.key), 0, 1, 1, 1}});
  ASSERT_EQ(f.tree().m, c.g.m);
  f.patch(0, file_of(c.root, c.nodes, c.g));
  Bytes e = entry_of(c.key, c.g);
  if (c.insert)
    ASSERT_EQ(dx::tree_insert(f.tree(), e.data()), 1) << c.what;
  else
    ASSERT_EQ(dx::tree_delete(f.tree(), e.data()), 1) << c.what;
  Bytes after = f.all_bytes();
  for (auto& [blk, shape] : c.expect)
    EXPECT_EQ(shape_at(after, blk, c.g), shape) << c.what << " block " << blk;
  EXPECT_EQ(f.root(), c.root_after) << c.what;
  EXPECT_EQ(f.free_head(), c.free_after) << c.what;
  EXPECT_TRUE(f.check().problems.empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DxShape,
    ::testing::Values(
        // The first child is full and has no left neighbour: y belongs after
        // all its entries, so y itself goes up and the parent's entry moves
        // into the right neighbour.
        Case{"push right, y last", 2,
             {{{"K5"}, {3, 4}}, {{"K1", "K2", "K3", "K4", "K41", "K42"}, {}}, {{"K6", "K7", "K8"}, {}}},
             true, "K43",
             {{2, "[K43] 3 4"}, {3, "[K1 K2 K3 K4 K41 K42]"}, {4, "[K5 K6 K7 K8]"}}, 2, 0},
        // Otherwise the child's last entry goes up and y takes its place.
        Case{"push right, y inside", 2,
             {{{"K5"}, {3, 4}}, {{"K1", "K2", "K3", "K4", "K41", "K42"}, {}}, {{"K6", "K7", "K8"}, {}}},
             true, "K35",
             {{2, "[K42] 3 4"}, {3, "[K1 K2 K3 K35 K4 K41]"}, {4, "[K5 K6 K7 K8]"}}, 2, 0},
        // The left neighbour is tried first.
        Case{"push left, y first", 2,
             {{{"K5"}, {3, 4}}, {{"K1", "K2", "K3"}, {}}, {{"K6", "K7", "K8", "K81", "K82", "K83"}, {}}},
             true, "K55",
             {{2, "[K55] 3 4"}, {3, "[K1 K2 K3 K5]"}, {4, "[K6 K7 K8 K81 K82 K83]"}}, 2, 0},
        // Removal from a leaf that falls short, its right neighbour lending:
        // k = (6 - 3 + 1) / 2 = 2.
        Case{"borrow from the right", 2,
             {{{"K5"}, {3, 4}}, {{"K1", "K2", "K3"}, {}}, {{"K6", "K7", "K8", "K9", "K91", "K92"}, {}}},
             false, "K2",
             {{2, "[K7] 3 4"}, {3, "[K1 K3 K5 K6]"}, {4, "[K8 K9 K91 K92]"}}, 2, 0},
        // The last child falls short, its left neighbour lending: mb = 7,
        // k = (7 - 3) / 2 = 2.
        Case{"borrow from the left", 2,
             {{{"K5"}, {3, 4}}, {{"K1", "K11", "K12", "K13", "K14", "K2"}, {}}, {{"K6", "K7", "K8"}, {}}},
             false, "K7",
             {{2, "[K14] 3 4"}, {3, "[K1 K11 K12 K13]"}, {4, "[K2 K5 K6 K8]"}}, 2, 0},
        // Neither can lend: the last child merges into its left neighbour,
        // is freed, and the empty root is freed after it.
        Case{"merge into the left, root freed", 2,
             {{{"K5"}, {3, 4}}, {{"K1", "K2", "K3"}, {}}, {{"K6", "K7", "K8"}, {}}},
             false, "K7",
             {{3, "[K1 K2 K3 K5 K6 K8]"}, {2, "[]"}, {4, "[]"}}, 3, 2},
        // An inner entry is replaced by the greatest entry of its left
        // subtree; the short leaf merges with its right neighbour.
        Case{"inner entry, then merge right", 2,
             {{{"K5", "K9"}, {3, 4, 5}},
              {{"K1", "K2", "K3", "K4"}, {}},
              {{"K6", "K7", "K8"}, {}},
              {{"K91", "K92", "K93"}, {}}},
             false, "K9",
             {{2, "[K5] 3 4"}, {4, "[K6 K7 K8 K91 K92 K93]"}}, 2, 5},
        // One level up (M = 2): a leaf split sends its middle entry into a
        // full inner node, which pushes one entry into its left neighbour,
        // children and all.
        Case{"inner push left", 2,
             {{{"K50"}, {3, 4}},
              {{"K20"}, {5, 6}},
              {{"K60", "K80"}, {7, 8, 9}},
              {{"K10"}, {}},
              {{"K30"}, {}},
              {{"K55"}, {}},
              {{"K70", "K75"}, {}},
              {{"K90", "K95"}, {}}},
             true, "K97",
             {{2, "[K60] 3 4"}, {3, "[K20 K50] 5 6 7"}, {4, "[K80 K95] 8 9 10"}, {9, "[K90]"}, {10, "[K97]"}},
             2, 0, kTwo},
        // The same into the right neighbour, with y after every entry: y
        // goes up and its right child becomes the neighbour's p0.
        Case{"inner push right, y last", 2,
             {{{"K50"}, {3, 4}},
              {{"K20", "K40"}, {5, 6, 7}},
              {{"K70"}, {8, 9}},
              {{"K10"}, {}},
              {{"K30", "K35"}, {}},
              {{"K42", "K45"}, {}},
              {{"K60"}, {}},
              {{"K80"}, {}}},
             true, "K47",
             {{2, "[K45] 3 4"}, {3, "[K20 K40] 5 6 7"}, {4, "[K50 K70] 10 8 9"}, {7, "[K42]"}, {10, "[K47]"}},
             2, 0, kTwo},
        // Removal: the leaf merges, its inner parent falls short and, as the
        // last child, borrows from its left neighbour, children and all.
        Case{"inner borrow from the left", 2,
             {{{"K50"}, {3, 4}},
              {{"K20", "K30"}, {5, 6, 7}},
              {{"K70"}, {8, 9}},
              {{"K10"}, {}},
              {{"K25"}, {}},
              {{"K35"}, {}},
              {{"K60"}, {}},
              {{"K80"}, {}}},
             false, "K60",
             {{2, "[K30] 3 4"}, {3, "[K20] 5 6"}, {4, "[K50] 7 8"}, {8, "[K70 K80]"}},
             2, 9, kTwo}));

// The split point: with y below the middle the lower node's entry N - 1
// goes up; with y at N, y itself; above it, entry N.
TEST(DxShapeSplit, TheMiddleEntryGoesUp) {
  struct Split {
    const char* y;
    const char* root;
    const char* left;
    const char* right;
  } cases[] = {
      {"K15", "[K3] 2 3", "[K1 K15 K2]", "[K4 K5 K6]"},
      {"K35", "[K35] 2 3", "[K1 K2 K3]", "[K4 K5 K6]"},
      {"K55", "[K4] 2 3", "[K1 K2 K3]", "[K5 K55 K6]"},
  };
  for (const Split& s : cases) {
    IndexFile f({dx::Part{static_cast<int16_t>(kSix.key), 0, 1, 1, 1}});
    f.patch(0, file_of(2, {{{"K1", "K2", "K3", "K4", "K5", "K6"}, {}}}));
    Bytes e = entry_of(s.y);
    ASSERT_EQ(dx::tree_insert(f.tree(), e.data()), 1);
    Bytes after = f.all_bytes();
    ASSERT_EQ(after.size(), 5u * 512) << s.y;
    EXPECT_EQ(f.root(), 4) << s.y;
    EXPECT_EQ(shape_at(after, 4), s.root) << s.y;
    EXPECT_EQ(shape_at(after, 2), s.left) << s.y;
    EXPECT_EQ(shape_at(after, 3), s.right) << s.y;
  }
}

}  // namespace

namespace {

// The largest record number as the last entry of a leaf: the walk searches
// again from the root for what follows it and goes on to the next key.
TEST(DxShapeWalk, TheLargestRecordNumberIsFollowedByTheNextKey) {
  IndexFile f({dx::Part{static_cast<int16_t>(kSix.key), 0, 1, 1, 1}});
  auto entry = [](const char* k, int32_t recno) {
    Bytes e = entry_of("K0");
    Bytes kb = key_of(k, kSix);
    std::memcpy(e.data() + 4, kb.data(), kSix.key);
    dx::put32(e.data(), recno);
    return e;
  };
  // Root [B#1] over [A#1 A#2 A#max] and [C#1 C#2 C#3].
  const int32_t max = INT32_MAX;
  std::vector<std::pair<const char*, int32_t>> all = {{"A", 1}, {"A", 2}, {"A", max}, {"B", 1},
                                                      {"C", 1}, {"C", 2}, {"C", 3}};
  Bytes file(1024 + 3 * 512, 0);
  dx::put32(file.data(), 2);
  auto put_node = [&](int32_t blk, std::vector<int> which, std::vector<int32_t> children) {
    uint8_t* b = file.data() + 512 * blk;
    dx::put16(b, static_cast<int16_t>(which.size()));
    for (size_t i = 0; i < children.size(); ++i) dx::put32(b + 2 + 4 * i, children[i]);
    for (size_t i = 0; i < which.size(); ++i) {
      Bytes e = entry(all[which[i]].first, all[which[i]].second);
      std::memcpy(b + 6 + 4 * kSix.m + kSix.e * i, e.data(), kSix.e);
    }
  };
  put_node(2, {3}, {3, 4});
  put_node(3, {0, 1, 2}, {});
  put_node(4, {4, 5, 6}, {});
  f.patch(0, file);
  ASSERT_EQ(dx::tree_first(f.tree()), 1);
  std::vector<int32_t> seen;
  bool failed = false;
  for (int32_t r = dx::tree_next(f.tree(), &failed); r != -1 && seen.size() < 20;
       r = dx::tree_next(f.tree(), &failed))
    seen.push_back(r);
  EXPECT_FALSE(failed);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, max, 1, 1, 2, 3}));
  // Located exactly, then walked on from the inner node.
  Bytes a = entry("A", max);
  EXPECT_EQ(dx::tree_locate(f.tree(), a.data(), false, &failed), max);
  EXPECT_EQ(dx::tree_next(f.tree(), &failed), 1);
  EXPECT_EQ(f.cursor_block(), 2);
}

}  // namespace
