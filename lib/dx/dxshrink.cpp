// dxshrink: removing an entry from a B-tree: taking it out of its leaf, or
// replacing an inner entry by the greatest entry of its left subtree, and
// repairing every node that falls below N entries by borrowing from a
// neighbour or merging with it.
#include <cstring>

#include "dx/dxtree.h"

namespace dx {
namespace {

constexpr int kDone = 1;
constexpr int kShort = 3;  // done, and the node now holds fewer than N

struct Buf {
  uint8_t b[kBlockSize];
};

// Removes entry r and the child to its right.
void remove_at(Node& a, int r) {
  int n = a.count();
  std::memmove(a.entry(r), a.entry(r + 1), static_cast<size_t>(n - 1 - r) * a.esize);
  for (int i = r + 1; i < n; ++i) a.set_child(i, a.child(i + 1));
  a.set_child(n, 0);
  a.set_count(n - 1);
}

int result_of(const Tree& t, const Node& a) { return a.count() < t.m / 2 ? kShort : kDone; }

// Repairs child s of parent p, which holds N - 1 entries. Writes the child
// and its neighbour (or frees the one merged away); the caller writes p.
int repair(const Tree& t, Node& p, int s) {
  const int nn = t.m / 2;
  Buf cbuf, bbuf;
  Node c{cbuf.b, t.m, t.esize};
  Node b{bbuf.b, t.m, t.esize};
  int32_t cb = p.child(s);
  if (read_node(t, cb, cbuf.b) == 0) return 0;
  if (c.count() != nn - 1) return damaged(t);
  if (s < p.count()) {
    int32_t bb = p.child(s + 1);
    if (read_node(t, bb, bbuf.b) == 0) return 0;
    int mb = b.count();
    if (mb < nn) return damaged(t);  // I5
    int k = (mb - nn + 1) / 2;
    c.set_entry(nn - 1, p.entry(s));
    c.set_child(nn, b.child(0));
    if (k > 0) {
      for (int i = 0; i < k - 1; ++i) {
        c.set_entry(nn + i, b.entry(i));
        c.set_child(nn + 1 + i, b.child(i + 1));
      }
      p.set_entry(s, b.entry(k - 1));
      b.set_child(0, b.child(k));
      std::memmove(b.entry(0), b.entry(k), static_cast<size_t>(mb - k) * t.esize);
      for (int i = 1; i <= mb - k; ++i) b.set_child(i, b.child(i + k));
      b.set_count(mb - k);
      c.set_count(nn - 1 + k);
      if (write_block(t, cb, cbuf.b) == 0 || write_block(t, bb, bbuf.b) == 0) return 0;
      return kDone;
    }
    for (int i = 0; i < mb; ++i) {
      c.set_entry(nn + i, b.entry(i));
      c.set_child(nn + 1 + i, b.child(i + 1));
    }
    c.set_count(nn + mb);
    remove_at(p, s);
    if (write_block(t, cb, cbuf.b) == 0 || free_block(t, bb) == 0) return 0;
    return result_of(t, p);
  }
  int32_t bb = p.child(s - 1);
  if (read_node(t, bb, bbuf.b) == 0) return 0;
  int nb = b.count();
  if (nb < nn) return damaged(t);  // I5
  int mb = nb + 1;
  int k = (mb - nn) / 2;
  if (k > 0) {
    std::memmove(c.entry(k), c.entry(0), static_cast<size_t>(nn - 1) * t.esize);
    for (int i = nn - 1; i >= 0; --i) c.set_child(i + k, c.child(i));
    c.set_entry(k - 1, p.entry(s - 1));
    for (int i = 0; i < k - 1; ++i) {
      c.set_entry(i, b.entry(mb - k + i));
      c.set_child(i + 1, b.child(mb - k + i + 1));
    }
    c.set_child(0, b.child(mb - k));
    p.set_entry(s - 1, b.entry(mb - k - 1));
    b.set_count(mb - k - 1);
    c.set_count(nn - 1 + k);
    if (write_block(t, cb, cbuf.b) == 0 || write_block(t, bb, bbuf.b) == 0) return 0;
    return kDone;
  }
  b.set_entry(nb, p.entry(s - 1));
  b.set_child(nb + 1, c.child(0));
  for (int i = 0; i < nn - 1; ++i) {
    b.set_entry(nb + 1 + i, c.entry(i));
    b.set_child(nb + 2 + i, c.child(i + 1));
  }
  b.set_count(nb + nn);
  remove_at(p, s - 1);
  if (write_block(t, bb, bbuf.b) == 0 || free_block(t, cb) == 0) return 0;
  return result_of(t, p);
}

// Removes the greatest entry below node ab into out.
int remove_max(const Tree& t, int32_t ab, uint8_t* out, int depth) {
  if (depth > kMaxDepth) return damaged(t);  // I6
  Buf abuf;
  if (read_node(t, ab, abuf.b) == 0) return 0;
  Node a{abuf.b, t.m, t.esize};
  int n = a.count();
  if (a.leaf()) {
    if (n == 0) return damaged(t);  // I5
    std::memcpy(out, a.entry(n - 1), t.esize);
    a.set_count(n - 1);
    if (write_block(t, ab, abuf.b) == 0) return 0;
    return result_of(t, a);
  }
  int res = remove_max(t, a.child(n), out, depth + 1);
  if (res != kShort) return res;
  res = repair(t, a, n);
  if (res == 0 || write_block(t, ab, abuf.b) == 0) return 0;
  return result_of(t, a);
}

int remove(const Tree& t, int32_t ab, const uint8_t* x, int depth) {
  if (depth > kMaxDepth) return damaged(t);  // I6
  Buf abuf;
  if (read_node(t, ab, abuf.b) == 0) return 0;
  Node a{abuf.b, t.m, t.esize};
  int r;
  bool found = search_node(t, a, x, &r);
  int32_t cb = a.child(r);
  int res;
  if (!found) {
    if (cb == 0) return kMissing;
    res = remove(t, cb, x, depth + 1);
    if (res != kShort) return res;
  } else if (a.leaf()) {
    remove_at(a, r);
    if (write_block(t, ab, abuf.b) == 0) return 0;
    return result_of(t, a);
  } else {
    uint8_t repl[kBlockSize];
    res = remove_max(t, cb, repl, depth + 1);
    if (res == 0) return 0;
    a.set_entry(r, repl);
    if (res != kShort) return write_block(t, ab, abuf.b) == 0 ? 0 : kDone;
  }
  if (repair(t, a, r) == 0 || write_block(t, ab, abuf.b) == 0) return 0;
  return result_of(t, a);
}

}  // namespace

int tree_delete(const Tree& t, const uint8_t* x) {
  if (t.m < 2) return damaged(t);
  int32_t root;
  if (read_slot(t, t.index, &root) == 0) return 0;
  if (root == 0) return kMissing;
  int res = remove(t, root, x, 1);
  if (res == 0 || res == kMissing) return res;
  Buf rbuf;
  if (read_node(t, root, rbuf.b) == 0) return 0;
  Node r{rbuf.b, t.m, t.esize};
  if (r.count() == 0) {
    // The root table first, so it never names a free block.
    if (write_slot(t, t.index, r.child(0)) == 0) return 0;
    if (free_block(t, root) == 0) return 0;
  }
  return 1;
}

}  // namespace dx
