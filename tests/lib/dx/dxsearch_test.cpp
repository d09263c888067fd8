// Tests of searching a node: the shortcuts for keys of one integer or char
// value, and strbcmp's eight bytes at a time, against the plain byte-by-
// byte and part-by-part comparisons they replace.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dx/dx.h"
#include "dx/dxtree.h"

namespace {

// strbcmp one byte at a time, as the order of char keys is defined.
int strbcmp_bytes(const char* a, const char* b, int length) {
  int i = 0;
  for (; i < length; ++i) {
    auto ca = static_cast<signed char>(a[i]);
    auto cb = static_cast<signed char>(b[i]);
    if (ca == 0 || cb == 0) break;
    if (ca != cb) return ca - cb;
  }
  if (i == length) return 0;
  if (a[i] != 0) {
    for (; i < length && a[i] != 0; ++i)
      if (a[i] != ' ') return static_cast<signed char>(a[i]) - 32;
  } else {
    for (; i < length && b[i] != 0; ++i)
      if (b[i] != ' ') return 32 - static_cast<signed char>(b[i]);
  }
  return 0;
}

// Texts from a few bytes, so that equal stretches, blanks, zero bytes and
// bytes above 127 meet at every position, the word boundaries included.
std::vector<char> text(std::mt19937& rnd, int len, const std::vector<char>& like) {
  static const char kBytes[] = {'a', 'b', ' ', '\0', '\x01', '\xE9', '\x7F', 'a', 'a', ' '};
  std::vector<char> t(like.begin(), like.end());
  t.resize(static_cast<size_t>(len), 'a');
  for (int i = 0; i < len; ++i)
    if (rnd() % 4 == 0) t[static_cast<size_t>(i)] = kBytes[rnd() % sizeof kBytes];
  return t;
}

TEST(Strbcmp, EightAtATimeGivesTheBytesResult) {
  std::mt19937 rnd(17);
  for (int round = 0; round < 40000; ++round) {
    const int len = static_cast<int>(rnd() % 41);
    std::vector<char> a = text(rnd, len, {});
    std::vector<char> b = rnd() % 2 ? text(rnd, len, a) : text(rnd, len, {});
    a.push_back('\0');  // room to read nothing past the length
    b.push_back('\0');
    ASSERT_EQ(strbcmp(a.data(), b.data(), len), strbcmp_bytes(a.data(), b.data(), len))
        << "round " << round << " length " << len;
  }
}

// The search as the engine defines it, comparing entries part by part.
bool search_by_parts(const dx::Tree& t, const dx::Node& n, const uint8_t* x, int* r) {
  int lo = 1, hi = n.count();
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = dx::compare(t, x, n.entry(mid - 1), true);
    if (c <= 0) hi = mid - 1;
    if (c >= 0) lo = mid + 1;
  }
  *r = hi;
  return lo - hi > 1;
}

struct KeyCase {
  const char* what;
  dx::Part part;
};

class SearchNode : public ::testing::TestWithParam<KeyCase> {};

// Nodes of sorted entries (many equal keys, told apart by record number)
// and of entries in no order at all, as a damaged file holds them: the
// search finds the same position and answer as the part-by-part one.
TEST_P(SearchNode, ShortcutAgreesWithThePartByPartSearch) {
  const KeyCase& kc = GetParam();
  dx::Tree t;
  t.nparts = 1;
  t.parts[0] = kc.part;
  t.esize = 4 + kc.part.length;
  t.m = dx::node_capacity(t.esize);
  ASSERT_GT(t.m, 0);
  std::mt19937 rnd(5);
  auto random_entry = [&](uint8_t* e) {
    dx::put32(e, static_cast<int32_t>(rnd() % 7) - 2);
    for (int i = 0; i < kc.part.length; ++i) {
      static const uint8_t kBytes[] = {0, 1, ' ', 'a', 'b', 0x80, 0xFF, 0x7F};
      e[4 + i] = kBytes[rnd() % sizeof kBytes];
    }
  };
  for (int round = 0; round < 3000; ++round) {
    uint8_t block[dx::kBlockSize] = {};
    dx::Node n{block, t.m, t.esize};
    const int count = static_cast<int>(rnd() % (t.m + 1));
    n.set_count(count);
    for (int i = 0; i < count; ++i) random_entry(n.entry(i));
    if (round % 2 == 0) {  // sorted, as a sound node is
      std::vector<std::vector<uint8_t>> es;
      for (int i = 0; i < count; ++i) es.emplace_back(n.entry(i), n.entry(i) + t.esize);
      std::stable_sort(es.begin(), es.end(), [&](const auto& a, const auto& b) {
        return dx::compare(t, a.data(), b.data(), true) < 0;
      });
      for (int i = 0; i < count; ++i) n.set_entry(i, es[static_cast<size_t>(i)].data());
    }
    for (int probe = 0; probe < 8; ++probe) {
      uint8_t x[dx::kBlockSize];
      if (count > 0 && probe % 2 == 0)
        std::memcpy(x, n.entry(static_cast<int>(rnd() % count)), t.esize);  // one that is there
      else
        random_entry(x);
      int want_r = -1, got_r = -2;
      const bool want = search_by_parts(t, n, x, &want_r);
      const bool got = dx::search_node(t, n, x, &got_r);
      ASSERT_EQ(got, want) << kc.what << " round " << round;
      ASSERT_EQ(got_r, want_r) << kc.what << " round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SearchNode,
                         ::testing::Values(KeyCase{"integer", {2, 0, 2, 1, 2}}, KeyCase{"long", {4, 0, 9, 1, 4}},
                                           KeyCase{"date", {4, 0, 4, 1, 4}},
                                           KeyCase{"integer of 8 bytes", {8, 0, 2, 1, 8}},
                                           KeyCase{"char 3", {3, 0, 1, 1, 1}}, KeyCase{"char 20", {20, 0, 1, 1, 1}},
                                           KeyCase{"string", {10, 0, 7, 1, 1}}, KeyCase{"real", {8, 0, 3, 1, 8}},
                                           KeyCase{"two integers", {4, 0, 2, 2, 2}}),
                         [](const auto& info) {
                           std::string s = info.param.what;
                           for (char& c : s)
                             if (c == ' ') c = '_';
                           return s;
                         });

}  // namespace
