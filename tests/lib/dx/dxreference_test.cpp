// A second B-tree, written here from the description of the algorithm and
// kept in memory, run side by side with the engine on random insertions
// and removals: after every step both must have the same root, the same
// nodes (entries, children and block numbers) and the same free list.
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "dxfixture.h"

namespace {

using dxtest::IndexFile;

// Ordered by key, then by record number: equal keys with different record numbers are separate
// entries, and only a match of both is a duplicate.
struct E {
  std::string key;
  int32_t recno;
  bool operator<(const E& o) const { return key != o.key ? key < o.key : recno < o.recno; }
  bool operator==(const E& o) const { return key == o.key && recno == o.recno; }
};

// Child i leads to the entries before entry i, and child n to those after the last. Block numbers
// start at 2, so 0 can mean "no child", and a look at c[0] is enough to know a leaf.
struct RNode {
  std::vector<E> e;
  std::vector<int32_t> c;  // n + 1 children, all 0 in a leaf
  bool leaf() const { return c[0] == 0; }
};

// Nodes are kept by block number, so that allocation can be compared as well as shape. Insertion
// carries an entry upward out of a full node; removal reports a short node upward. In both cases
// the parent does the balancing, since only it reaches the siblings and the entry between them.
class Reference {
 public:
  // N is half of M, the least number of entries in a node other than the root. M must be even for
  // a split to leave two halves of N.
  explicit Reference(int m) : m_(m), n_(m / 2) {}

  int insert(const E& x) {  // 1, or -1 for a duplicate
    if (root_ == 0) {
      root_ = alloc();
      blocks_[root_] = RNode{{x}, {0, 0}};
      return 1;
    }
    Carry up;
    int res = ins(root_, x, &up);
    if (res != kCarry) return res;
    E mid;
    int32_t nb = split(root_, up, &mid);
    // The split has already taken a block for the right half, so the new root gets its number
    // second. Swapping the two would change the block numbers and fail the comparison.
    int32_t nr = alloc();
    blocks_[nr] = RNode{{mid}, {root_, nb}};
    root_ = nr;
    return 1;
  }

  int remove(const E& x) {  // 1, or -2 when missing
    if (root_ == 0) return -2;
    int res = del(root_, x);
    if (res == kMissing) return -2;
    // Only the root may fall below N entries, so a short result is ignored until it is empty. Its
    // one child then becomes the root; for a leaf that child is 0, which leaves an empty tree.
    if (blocks_[root_].e.empty()) {
      int32_t next = blocks_[root_].c[0];
      release(root_);
      root_ = next;
    }
    return 1;
  }

  int32_t root() const { return root_; }
  int32_t free_head() const { return free_head_; }
  const std::map<int32_t, RNode>& blocks() const { return blocks_; }
  int32_t free_next(int32_t b) const { return free_next_.at(b); }

 private:
  // A duplicate is reported as -1 instead, so insert can pass kDone and -1 straight on as its own
  // result. kShort means the node now holds fewer than N entries and its parent must repair it.
  static constexpr int kDone = 1, kCarry = 2, kMissing = 3, kShort = 4;
  // An entry that found no room: q is the child to its right (0 from a leaf), pos the index it
  // would have in the full node, which is left unchanged until push or split deals with it.
  struct Carry {
    E e;
    int32_t q = 0;
    int pos = 0;
  };

  // The block released last is used again first; the file grows only when the free list is empty.
  int32_t alloc() {
    int32_t b;
    if (free_head_ != 0) {
      b = free_head_;
      free_head_ = free_next_[b];
      free_next_.erase(b);
    } else {
      b = next_block_++;
    }
    return b;
  }
  void release(int32_t b) {
    blocks_.erase(b);
    free_next_[b] = free_head_;
    free_head_ = b;
  }

  // Gives the index of the first entry not less than x, which is also the index of the child to go
  // down to when x is not found.
  static int search(const RNode& a, const E& x, bool* found) {
    int r = static_cast<int>(std::lower_bound(a.e.begin(), a.e.end(), x) - a.e.begin());
    *found = r < static_cast<int>(a.e.size()) && a.e[r] == x;
    return r;
  }

  int ins(int32_t ab, const E& x, Carry* up) {
    bool found;
    int r = search(blocks_[ab], x, &found);
    if (found) return -1;
    if (blocks_[ab].leaf()) {
      RNode& a = blocks_[ab];
      if (static_cast<int>(a.e.size()) < m_) {
        a.e.insert(a.e.begin() + r, x);
        a.c.insert(a.c.begin() + r + 1, 0);
        return kDone;
      }
      *up = Carry{x, 0, r};
      return kCarry;
    }
    int32_t cb = blocks_[ab].c[r];
    int res = ins(cb, x, up);
    if (res != kCarry) return res;
    // A sibling with room is tried before splitting, so a split happens only when the neighbours
    // of the child are full too.
    if (push(ab, r, *up)) return kDone;
    E mid;
    int32_t nb = split(cb, *up, &mid);
    RNode& a = blocks_[ab];
    // The child keeps the lower half in its old block, so the middle entry goes in at r and the
    // new block just to its right. If this node is full as well, both are carried one level up.
    if (static_cast<int>(a.e.size()) < m_) {
      a.e.insert(a.e.begin() + r, mid);
      a.c.insert(a.c.begin() + r + 1, nb);
      return kDone;
    }
    *up = Carry{mid, nb, r};
    return kCarry;
  }

  // Makes room in full child d by moving one entry through the parent into a sibling, the left one
  // first. The child still holds M entries afterwards. Returns false with nothing changed when
  // neither sibling has room.
  bool push(int32_t ab, int d, const Carry& y) {
    RNode& a = blocks_[ab];
    RNode& c = blocks_[a.c[d]];
    int r = y.pos;
    if (d > 0 && static_cast<int>(blocks_[a.c[d - 1]].e.size()) < m_) {
      RNode& l = blocks_[a.c[d - 1]];
      l.e.push_back(a.e[d - 1]);
      l.c.push_back(c.c[0]);
      // The first entry of the child goes up, so the places of y and its child drop by one. With
      // entries A, B and y at 1, A goes up and y goes in at 0, giving y, B.
      if (r > 0) {
        a.e[d - 1] = c.e[0];
        c.e.erase(c.e.begin());
        c.c.erase(c.c.begin());
        c.e.insert(c.e.begin() + r - 1, y.e);
        c.c.insert(c.c.begin() + r, y.q);
      } else {
        // y comes before every entry of the child, so it goes up itself. The old first child has
        // moved left, and the child to the right of y takes its place.
        a.e[d - 1] = y.e;
        c.c[0] = y.q;
      }
      return true;
    }
    if (d < static_cast<int>(a.e.size()) && static_cast<int>(blocks_[a.c[d + 1]].e.size()) < m_) {
      RNode& rn = blocks_[a.c[d + 1]];
      rn.e.insert(rn.e.begin(), a.e[d]);
      // y comes after all M entries, so it becomes the separator and its right child becomes the
      // first child of the sibling.
      if (r == m_) {
        rn.c.insert(rn.c.begin(), y.q);
        a.e[d] = y.e;
      } else {
        rn.c.insert(rn.c.begin(), c.c.back());
        a.e[d] = c.e.back();
        c.e.pop_back();
        c.c.pop_back();
        c.e.insert(c.e.begin() + r, y.e);
        c.c.insert(c.c.begin() + r + 1, y.q);
      }
      return true;
    }
    return false;
  }

  // With y in its place the node would hold 2N + 1 entries: the first N
  // stay, entry N goes up, the last N go to the new node.
  int32_t split(int32_t ab, const Carry& y, E* mid) {
    int32_t bb = alloc();
    RNode& a = blocks_[ab];
    // Worked out on copies, which may hold one entry more than a node. With M = 6 there are 7
    // entries and 8 children: entries 0 to 2 and children 0 to 3 stay, entry 3 goes up, the rest
    // move.
    std::vector<E> e = a.e;
    std::vector<int32_t> c = a.c;
    e.insert(e.begin() + y.pos, y.e);
    c.insert(c.begin() + y.pos + 1, y.q);
    *mid = e[n_];
    a.e.assign(e.begin(), e.begin() + n_);
    a.c.assign(c.begin(), c.begin() + n_ + 1);
    blocks_[bb] = RNode{std::vector<E>(e.begin() + n_ + 1, e.end()), std::vector<int32_t>(c.begin() + n_ + 1, c.end())};
    return bb;
  }

  int state(int32_t b) { return static_cast<int>(blocks_[b].e.size()) < n_ ? kShort : kDone; }

  int del(int32_t ab, const E& x) {
    bool found;
    int r = search(blocks_[ab], x, &found);
    int32_t cb = blocks_[ab].c[r];
    if (!found) {
      if (cb == 0) return kMissing;
      // The entry may still be further down; a missing one comes back as kMissing with no node
      // changed.
      int res = del(cb, x);
      if (res != kShort) return res;
      repair(ab, r);
      return state(ab);
    }
    if (blocks_[ab].leaf()) {
      RNode& a = blocks_[ab];
      a.e.erase(a.e.begin() + r);
      a.c.erase(a.c.begin() + r + 1);
      return state(ab);
    }
    E repl;
    int res = remove_max(cb, &repl);
    // Entry r of an inner node is replaced by the largest entry of the subtree on its left, which
    // keeps the order. This must come before the repair, which may move entry r down into a child.
    blocks_[ab].e[r] = repl;
    if (res != kShort) return kDone;
    repair(ab, r);
    return state(ab);
  }

  // Follows the last child down to a leaf and takes its last entry, repairing short nodes on the
  // way back. The child repaired is the last one, so its left sibling is used.
  int remove_max(int32_t ab, E* out) {
    RNode& a = blocks_[ab];
    if (a.leaf()) {
      *out = a.e.back();
      a.e.pop_back();
      a.c.pop_back();
      return state(ab);
    }
    int n = static_cast<int>(a.e.size());
    int res = remove_max(a.c[n], out);
    if (res != kShort) return res;
    repair(ab, n);
    return state(ab);
  }

  // Child s has N - 1 entries. It is evened out with its right sibling, or with the left one if it
  // is the last child; when the sibling has just N entries, the two and their separator become one
  // node of 2N = M.
  void repair(int32_t pb, int s) {
    RNode& p = blocks_[pb];
    RNode& c = blocks_[p.c[s]];
    if (s < static_cast<int>(p.e.size())) {
      int32_t bb = p.c[s + 1];
      RNode& b = blocks_[bb];
      int mb = static_cast<int>(b.e.size());
      // k entries leave the sibling: k - 1 go to the child behind the old separator, and the last
      // becomes the new separator. For N = 3 and mb = 6, k is 2 and both nodes end with 4; for mb
      // = 3, k is 0 and they merge.
      int k = (mb - n_ + 1) / 2;
      c.e.push_back(p.e[s]);
      c.c.push_back(b.c[0]);
      if (k > 0) {
        for (int i = 0; i < k - 1; ++i) {
          c.e.push_back(b.e[i]);
          c.c.push_back(b.c[i + 1]);
        }
        p.e[s] = b.e[k - 1];
        b.e.erase(b.e.begin(), b.e.begin() + k);
        b.c.erase(b.c.begin(), b.c.begin() + k);
      } else {
        for (int i = 0; i < mb; ++i) {
          c.e.push_back(b.e[i]);
          c.c.push_back(b.c[i + 1]);
        }
        p.e.erase(p.e.begin() + s);
        p.c.erase(p.c.begin() + s + 1);
        release(bb);
      }
      return;
    }
    int32_t bb = p.c[s - 1];
    RNode& b = blocks_[bb];
    // Counts one more than the sibling holds, so k comes out as on the other side: 6 entries with
    // N = 3 give mb = 7 and k = 2.
    int mb = static_cast<int>(b.e.size()) + 1;
    int k = (mb - n_) / 2;
    if (k > 0) {
      // The last k - 1 entries and last k children of the sibling go in front, followed by the old
      // separator, then what the child had. For k = 1 no entry is copied here, only a child.
      std::vector<E> e(b.e.begin() + (mb - k), b.e.end());
      std::vector<int32_t> ch(b.c.begin() + (mb - k), b.c.end());
      e.push_back(p.e[s - 1]);
      e.insert(e.end(), c.e.begin(), c.e.end());
      ch.insert(ch.end(), c.c.begin(), c.c.end());
      c.e = e;
      c.c = ch;
      p.e[s - 1] = b.e[mb - k - 1];
      b.e.resize(mb - k - 1);
      b.c.resize(mb - k);
    } else {
      // Here the short child is merged into its left sibling. As in the other merge, the right
      // block of the two is released, which settles the order of the free list.
      int32_t cb = p.c[s];
      b.e.push_back(p.e[s - 1]);
      b.e.insert(b.e.end(), c.e.begin(), c.e.end());
      b.c.insert(b.c.end(), c.c.begin(), c.c.end());
      p.e.erase(p.e.begin() + s - 1);
      p.c.erase(p.c.begin() + s);
      release(cb);
    }
  }

  int m_, n_;
  int32_t root_ = 0;
  int32_t free_head_ = 0;
  // The fixture starts the file with 1024 zero bytes, two blocks of 512, so the first node goes to
  // block 2.
  int32_t next_block_ = 2;
  std::map<int32_t, RNode> blocks_;
  std::map<int32_t, int32_t> free_next_;
};

// The engine's file must hold exactly the reference's tree and free list.
::testing::AssertionResult same(IndexFile& f, const Reference& ref, int key_len) {
  // Reading all bytes first flushes the cache, so the comparison sees what the engine has really
  // written.
  const auto bytes = f.all_bytes();
  const int m = f.tree().m, esize = f.esize();
  if (dx::get32(bytes.data()) != ref.root())
    return ::testing::AssertionFailure() << "root " << dx::get32(bytes.data()) << " != " << ref.root();
  // The head of the free list is in slot 127 of the first block.
  if (dx::get32(bytes.data() + 4 * 127) != ref.free_head())
    return ::testing::AssertionFailure() << "free head " << dx::get32(bytes.data() + 4 * 127) << " != " << ref.free_head();
  for (const auto& [b, node] : ref.blocks()) {
    if ((static_cast<size_t>(b) + 1) * 512 > bytes.size()) return ::testing::AssertionFailure() << "block " << b << " missing";
    const uint8_t* p = bytes.data() + static_cast<size_t>(b) * 512;
    int n = dx::get16(p);
    if (n != static_cast<int>(node.e.size()))
      return ::testing::AssertionFailure() << "block " << b << ": " << n << " entries, want " << node.e.size();
    for (int i = 0; i <= n; ++i)
      if (dx::get32(p + 2 + 4 * i) != node.c[i])
        return ::testing::AssertionFailure() << "block " << b << " child " << i;
    for (int i = 0; i < n; ++i) {
      // Entries start after room for M + 1 children, however many the node uses.
      const uint8_t* e = p + 6 + 4 * m + esize * i;
      if (dx::get32(e) != node.e[i].recno ||
          std::string(reinterpret_cast<const char*>(e + 4), key_len) != node.e[i].key)
        return ::testing::AssertionFailure() << "block " << b << " entry " << i;
    }
  }
  // A free block has -1 as its entry count and the next free block where a node has its first
  // child; the last one holds 0.
  for (int32_t b = ref.free_head(); b != 0; b = ref.free_next(b)) {
    const uint8_t* p = bytes.data() + static_cast<size_t>(b) * 512;
    if (dx::get16(p) != -1 || dx::get32(p + 2) != ref.free_next(b))
      return ::testing::AssertionFailure() << "free block " << b;
  }
  return ::testing::AssertionSuccess();
}

class DxReference : public ::testing::TestWithParam<int> {};

TEST_P(DxReference, EngineBuildsTheSameTreeStepByStep) {
  const int key_len = GetParam();
  IndexFile f({dx::Part{static_cast<int16_t>(key_len), 0, 1, 1, 1}});
  // M is taken from the engine's tree, so both split and merge at the same sizes.
  Reference ref(f.tree().m);
  const unsigned seed = 7u + static_cast<unsigned>(key_len);
  std::mt19937 rng(seed);
  std::vector<E> present;
  auto make = [&](int v, int32_t recno) {
    char b[16];
    std::snprintf(b, sizeof b, "%06d", v);
    std::string k(b);
    // The key is padded to its full length because entry() copies that many bytes from it.
    k.resize(static_cast<size_t>(key_len), ' ');
    return E{k, recno};
  };
  const int steps = 1500;
  for (int step = 0; step < steps; ++step) {
    // Grow for the first half, then shrink, with some of each throughout.
    bool grow = std::uniform_int_distribution<int>(0, 99)(rng) < (step < steps / 2 ? 75 : 30);
    E x;
    if (grow || present.empty()) {
      // Only 301 keys times 4 record numbers are possible, so duplicates turn up, and equal keys
      // with different record numbers too.
      x = make(std::uniform_int_distribution<int>(0, 300)(rng), std::uniform_int_distribution<int32_t>(1, 4)(rng));
      int want = ref.insert(x);
      auto ev = f.entry(x.recno, x.key.data());
      ASSERT_EQ(dx::tree_insert(f.tree(), ev.data()), want) << "seed " << seed << " step " << step;
      if (want == 1) present.push_back(x);
    } else {
      size_t i = std::uniform_int_distribution<size_t>(0, present.size() - 1)(rng);
      // Drawn from the entries known to be in the tree, so both removals must succeed.
      x = present[i];
      present.erase(present.begin() + static_cast<long>(i));
      ASSERT_EQ(ref.remove(x), 1);
      auto ev = f.entry(x.recno, x.key.data());
      ASSERT_EQ(dx::tree_delete(f.tree(), ev.data()), 1) << "seed " << seed << " step " << step;
    }
    ASSERT_TRUE(same(f, ref, key_len)) << "seed " << seed << " step " << step;
  }
}

// Entries that come in order, as a load gives them: one stream rising,
// one falling, and streams that each rise under their own first key part
// (a city, then a number), taken in random turns, with random entries and
// removals between them. The engine guesses where an entry goes from where
// the last ones went; the tree must be the same as without guessing.
TEST_P(DxReference, EntriesInOrderBuildTheSameTreeAsAnyOther) {
  const int key_len = GetParam();
  // The two parts add up to key_len, so M is the same as in the test above. The stream name with
  // its spaces fills the first 8 bytes and the number starts the second part.
  IndexFile f({dx::Part{8, 0, 1, 1, 1}, dx::Part{static_cast<int16_t>(key_len - 8), 8, 1, 1, 1}});
  Reference ref(f.tree().m);
  std::mt19937 rng(11u + static_cast<unsigned>(key_len));
  std::vector<E> present;
  auto make = [&](int stream, int v, int32_t recno) {
    char b[32];
    std::snprintf(b, sizeof b, "s%02d     %06d", stream, v);
    std::string k(b);
    k.resize(static_cast<size_t>(key_len), ' ');
    return E{k, recno};
  };
  std::vector<int> next(9, 0);
  // The falling stream starts at the largest six-digit number; 1500 steps cannot bring it near 0.
  next[1] = 999999;
  for (int step = 0; step < 1500; ++step) {
    // Out of 100: 8 removals, 7 random entries, 25 of the rising stream, 15 of the falling one, 45
    // of the seven taken in turns. While nothing is present, a removal becomes a random entry.
    const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
    E x;
    if (pick < 8 && !present.empty()) {
      size_t i = std::uniform_int_distribution<size_t>(0, present.size() - 1)(rng);
      x = present[i];
      present.erase(present.begin() + static_cast<long>(i));
      ASSERT_EQ(ref.remove(x), 1);
      auto ev = f.entry(x.recno, x.key.data());
      ASSERT_EQ(dx::tree_delete(f.tree(), ev.data()), 1) << "step " << step;
    } else {
      if (pick < 15) x = make(std::uniform_int_distribution<int>(0, 8)(rng), std::uniform_int_distribution<int>(0, 999999)(rng), 1);
      else if (pick < 40) x = make(0, next[0]++, 1);                 // rising
      else if (pick < 55) x = make(1, next[1]--, 1);                 // falling
      else {
        const int s = std::uniform_int_distribution<int>(2, 8)(rng);  // rising, in turns
        x = make(s, next[s]++, 1);
      }
      // Now and then the entry just placed comes again, a duplicate.
      if (pick == 99 && !present.empty()) x = present.back();
      // The reference decides what to expect, since a random entry may also meet a number its
      // stream has used or will reach.
      int want = ref.insert(x);
      auto ev = f.entry(x.recno, x.key.data());
      ASSERT_EQ(dx::tree_insert(f.tree(), ev.data()), want) << "step " << step;
      if (want == 1) present.push_back(x);
    }
    ASSERT_TRUE(same(f, ref, key_len)) << "step " << step;
  }
}

// Key lengths giving M = 2, 6 and 18.
INSTANTIATE_TEST_SUITE_P(Capacities, DxReference, ::testing::Values(200, 60, 20));

}  // namespace
