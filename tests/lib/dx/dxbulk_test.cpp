// Tests of the pieces of the bulk index build: the sort keys give exactly
// the order of the entry comparison, the level plan keeps every node within
// the format's fill, the sorter gives its items back in order whether it
// spills runs or not, and a tree written bottom-up checks clean.
#include <algorithm>
#include <cmath>
#include <random>

#include "dx/dxbottom.h"
#include "dx/dxsortkey.h"
#include "dx/dxsorter.h"
#include "dxfixture.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// Random bytes biased to the values where orders go wrong: zeros, blanks,
// bytes with the top bit set, equal beginnings.
uint8_t tricky(std::mt19937& g) {
  static const uint8_t pick[] = {0, ' ', 'A', 'B', 0x7F, 0x80, 0xE9, 0xFF, 1};
  return pick[g() % sizeof pick];
}

void put_value(std::mt19937& g, int type, int len, uint8_t* at) {
  for (int i = 0; i < len; ++i) at[i] = tricky(g);
  if (type == 3 || type == 5) {
    static const double reals[] = {0.0, -0.0, 1.5, -1.5, 1e300, -1e300, 2.0, -2.0, 1e-310, -1e-310};
    double v = reals[g() % 10];
    if (len == 4) {
      float f = static_cast<float>(v);
      std::memcpy(at, &f, 4);
    } else if (len >= 8) {
      std::memcpy(at, &v, 8);
    }
  }
}

TEST(SortKey, ByteOrderIsTheEntryOrderForEveryType) {
  struct Case {
    std::vector<dx::Part> parts;
  };
  const Case cases[] = {
      {{{6, 0, 1, 1, 6}}},                        // char
      {{{8, 0, 7, 1, 8}}},                        // string
      {{{2, 0, 2, 1, 2}}},                        // integer
      {{{4, 0, 9, 1, 4}}, },                      // long
      {{{4, 0, 4, 1, 4}}},                        // date
      {{{8, 0, 3, 1, 8}}},                        // real
      {{{4, 0, 5, 1, 4}}},                        // money of 4 bytes
      {{{1, 0, 6, 1, 1}}},                        // boolean
      {{{3, 0, 2, 1, 3}}},                        // integer of odd width: ignored
      {{{6, 0, 2, 3, 2}}},                        // array of three integers
      {{{7, 0, 1, 2, 3}}},                        // array of char, one byte over
      {{{3, 0, 1, 1, 3}, {2, 3, 2, 1, 2}, {8, 5, 3, 1, 8}}},  // compound
      {{{2, 0, 11, 1, 2}, {3, 2, 1, 1, 3}}},      // unknown type, then char
  };
  std::mt19937 g(7);
  for (const Case& c : cases) {
    dxtest::IndexFile f(c.parts);
    const dx::Tree& t = f.tree();
    const int ks = dx::sort_key_size(t);
    std::vector<std::vector<uint8_t>> entries;
    for (int i = 0; i < 400; ++i) {
      std::vector<uint8_t> e(static_cast<size_t>(t.esize));
      dx::put32(e.data(), static_cast<int32_t>(g() % 5) - 2);
      for (const dx::Part& p : c.parts) {
        bool each = p.count > 1 && p.size > 0 && p.count * p.size <= p.length;
        for (int k = 0; k < (each ? p.count : 1); ++k)
          put_value(g, p.type, each ? p.size : p.length, e.data() + 4 + p.offset + k * (each ? p.size : 0));
      }
      entries.push_back(e);
    }
    std::vector<uint8_t> ka(static_cast<size_t>(ks)), kb(static_cast<size_t>(ks));
    for (const auto& a : entries)
      for (const auto& b : entries) {
        ASSERT_TRUE(dx::sort_key(t, a.data(), ka.data()));
        ASSERT_TRUE(dx::sort_key(t, b.data(), kb.data()));
        ASSERT_EQ(sign(std::memcmp(ka.data(), kb.data(), ka.size())), sign(dx::compare(t, a.data(), b.data(), true)))
            << "type " << c.parts[0].type;
      }
  }
}

TEST(SortKey, ARealThatIsNotANumberHasNoSortKey) {
  dxtest::IndexFile f({{8, 0, 3, 1, 8}});
  std::vector<uint8_t> e(12, 0), k(static_cast<size_t>(dx::sort_key_size(f.tree())));
  double nan = std::nan("");
  std::memcpy(e.data() + 4, &nan, 8);
  EXPECT_FALSE(dx::sort_key(f.tree(), e.data(), k.data()));
}

TEST(BottomUpPlan, EveryLevelKeepsTheFillAndHoldsEveryEntry) {
  for (int m : {2, 4, 10, 36, 50}) {
    for (int64_t total = 0; total < 3000; total += (total < 300 ? 1 : 37)) {
      auto levels = dx::BottomUpWriter::plan(m, total);
      int64_t held = 0;
      for (size_t k = 0; k < levels.size(); ++k) {
        const auto& l = levels[k];
        int64_t n = l.nodes;
        int64_t in_level = n == 1 ? l.last_two[1] : (n - 2) * m + l.last_two[0] + l.last_two[1];
        if (n == 1) {
          EXPECT_GE(l.last_two[1], 1);
          EXPECT_LE(l.last_two[1], m);
          EXPECT_EQ(k + 1, levels.size());
        } else {
          for (int s : l.last_two) {
            EXPECT_GE(s, m / 2) << m << " " << total;
            EXPECT_LE(s, m);
          }
        }
        // The nodes of the level below are the children of this one.
        if (k > 0) {
          EXPECT_EQ(levels[k - 1].nodes, in_level + n);
        }
        held += in_level;
      }
      EXPECT_EQ(held, total) << m;
      EXPECT_EQ(levels.empty(), total == 0);
    }
  }
}

// Items of a 12-byte key and a 6-byte entry, given in a random order,
// come back sorted, with and without runs on the temporary file.
TEST(Sorter, GivesItsItemsBackInOrderInMemoryAndFromRuns) {
  for (size_t memory : {size_t{1} << 24, size_t{1}}) {
    for (int count : {0, 1, 2, 5000, -5000}) {
      const bool rising = count < 0;  // already in order, but for one item
      count = std::abs(count);
      dx::EntrySorter s(12, 6, memory, 3);
      std::mt19937 g(static_cast<unsigned>(count));
      std::vector<std::vector<uint8_t>> keys;
      for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> k(12, 0);
        k[0] = static_cast<uint8_t>(rising ? 1 : g() % 3);  // long equal beginnings
        if (rising && i == count / 2) k[0] = 0;
        k[8] = static_cast<uint8_t>(i >> 24);  // unique, and rising
        k[9] = static_cast<uint8_t>(i >> 16);
        k[10] = static_cast<uint8_t>(i >> 8);
        k[11] = static_cast<uint8_t>(i);
        keys.push_back(k);
        ASSERT_TRUE(s.add(k.data(), k.data() + 6));
      }
      ASSERT_TRUE(s.finish());
      if (memory == 1 && count == 5000) {
        EXPECT_GT(s.runs(), 2);
      }
      std::sort(keys.begin(), keys.end());
      size_t got = 0;
      while (const uint8_t* e = s.next()) {
        ASSERT_LT(got, keys.size());
        EXPECT_EQ(std::memcmp(e, keys[got].data() + 6, 6), 0) << got;
        ++got;
      }
      EXPECT_EQ(s.error(), 0);
      EXPECT_EQ(got, keys.size());
      EXPECT_EQ(s.count(), count);
    }
  }
}

// Trees of 0 to many entries written bottom-up check clean, hold their
// entries in order, take inserts and deletes afterwards and still check
// clean.
TEST(BottomUpWriter, TreesOfEverySizeCheckCleanAndTakeChanges) {
  for (int total : {0, 1, 2, 17, 18, 19, 36, 37, 38, 342, 343, 344, 2000}) {
    dxtest::IndexFile f({{20, 0, 1, 1, 20}});  // 24-byte entries: M = 18
    const dx::Tree& t = f.tree();
    dx::index_cache().forget(f.fd());
    dx::BottomUpWriter w(f.fd(), t.esize, t.m, total, dx::kFirstNode);
    std::vector<std::vector<uint8_t>> want;
    for (int i = 0; i < total; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "K%08d            ", i / 2);  // pairs of equal keys
      want.push_back(f.entry(i, key));
      ASSERT_TRUE(w.add(want.back().data()));
    }
    int32_t root = -1, next = 0;
    ASSERT_TRUE(w.finish(&root, &next));
    uint8_t table[dx::kBlockSize] = {};
    dx::put32(table, root);
    ASSERT_EQ(sys::file_write_at(f.fd(), table, sizeof table, 0), static_cast<long>(sizeof table));
    EXPECT_EQ(root == 0, total == 0);
    EXPECT_EQ(sys::file_size(f.fd()), static_cast<int64_t>(next) * dx::kBlockSize) << total;
    auto rep = f.check();
    EXPECT_TRUE(rep.problems.empty()) << total << ": " << (rep.problems.empty() ? "" : rep.problems[0]);
    EXPECT_EQ(rep.unreached, 0);
    EXPECT_EQ(f.entries(), want) << total;
    // Changes afterwards: every third entry out, some new ones in.
    for (int i = 0; i < total; i += 3) ASSERT_EQ(dx::tree_delete(t, want[static_cast<size_t>(i)].data()), 1) << i;
    for (int i = 0; i < 60; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "K%08d5           ", i * 7);
      ASSERT_EQ(dx::tree_insert(t, f.entry(100000 + i, key).data()), 1);
    }
    rep = f.check();
    EXPECT_TRUE(rep.problems.empty()) << total << ": " << (rep.problems.empty() ? "" : rep.problems[0]);
    EXPECT_EQ(rep.entries[0], total - (total + 2) / 3 + 60);
  }
}

}  // namespace
