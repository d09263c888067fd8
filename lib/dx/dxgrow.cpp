// dxgrow: inserting an entry into a B-tree: placing it in a node with room,
// pushing one entry into a neighbour of a full node, splitting a full node,
// and growing a new root when the old root splits.
#include <cstring>

#include "dx/dxtree.h"

namespace dx {
namespace {

constexpr int kPlaced = 1;
constexpr int kCarry = 2;  // an entry (with its right child) goes up a level

struct Buf {
  uint8_t b[kBlockSize];
};

// The entry to place one level up, with its right child and its position
// in the node that could not take it.
struct Carry {
  uint8_t entry[kBlockSize];
  int32_t right = 0;
  int pos = 0;
};

// Puts entry e with right child q at position r of a node with room.
void place(Node& a, int r, const uint8_t* e, int32_t q) {
  int n = a.count();
  std::memmove(a.entry(r + 1), a.entry(r), static_cast<size_t>(n - r) * a.esize);
  for (int i = n; i >= r + 1; --i) a.set_child(i + 1, a.child(i));
  a.set_entry(r, e);
  a.set_child(r + 1, q);
  a.set_count(n + 1);
}

// Splits the full node a (block ab) with entry y (right child q) that
// belongs at position r. Both halves get N entries; the middle entry and
// the new node go up in *up.
int split(const Tree& t, Node& a, int32_t ab, int r, const uint8_t* y, int32_t q, Carry* up) {
  const int nn = t.m / 2;
  int32_t bb;
  if (alloc_block(t, &bb) == 0) return 0;
  Buf orig_buf;
  std::memcpy(orig_buf.b, a.b, kBlockSize);
  Node o{orig_buf.b, t.m, t.esize};
  Buf bbuf{};
  Node b{bbuf.b, t.m, t.esize};
  if (r < nn) {
    std::memcpy(up->entry, o.entry(nn - 1), t.esize);
    b.set_child(0, o.child(nn));
    for (int i = 0; i < nn; ++i) {
      b.set_entry(i, o.entry(nn + i));
      b.set_child(i + 1, o.child(nn + i + 1));
    }
    a.set_count(nn - 1);
    place(a, r, y, q);
  } else if (r == nn) {
    std::memcpy(up->entry, y, t.esize);
    b.set_child(0, q);
    for (int i = 0; i < nn; ++i) {
      b.set_entry(i, o.entry(nn + i));
      b.set_child(i + 1, o.child(nn + i + 1));
    }
    a.set_count(nn);
  } else {
    std::memcpy(up->entry, o.entry(nn), t.esize);
    b.set_child(0, o.child(nn + 1));
    int k = 0;
    for (int i = nn + 1; i < r; ++i, ++k) {
      b.set_entry(k, o.entry(i));
      b.set_child(k + 1, o.child(i + 1));
    }
    b.set_entry(k, y);
    b.set_child(k + 1, q);
    ++k;
    for (int i = r; i < t.m; ++i, ++k) {
      b.set_entry(k, o.entry(i));
      b.set_child(k + 1, o.child(i + 1));
    }
    a.set_count(nn);
  }
  b.set_count(nn);
  // The new node first: until the old one is rewritten the tree is as it
  // was, with one block unreachable.
  if (write_block(t, bb, bbuf.b) == 0) return 0;
  if (write_block(t, ab, a.b) == 0) return 0;
  up->right = bb;
  return kCarry;
}

// Pushes one entry of the full child c (child d of parent a) into a
// neighbour with room, making room for y (right child q) at position r of
// c. Returns kPlaced when done, kCarry when neither neighbour has room, 0
// on failure.
int push(const Tree& t, Node& a, int32_t ab, int d, Node& c, int32_t cb, int r,
         const uint8_t* y, int32_t q) {
  Buf nbuf;
  Node nb{nbuf.b, t.m, t.esize};
  if (d > 0) {
    int32_t lb = a.child(d - 1);
    if (read_node(t, lb, nbuf.b) == 0) return 0;
    int nl = nb.count();
    if (nl < t.m) {
      nb.set_entry(nl, a.entry(d - 1));
      nb.set_child(nl + 1, c.child(0));
      nb.set_count(nl + 1);
      if (r > 0) {
        a.set_entry(d - 1, c.entry(0));
        std::memmove(c.entry(0), c.entry(1), static_cast<size_t>(r - 1) * t.esize);
        for (int i = 1; i <= r; ++i) c.set_child(i - 1, c.child(i));
        c.set_entry(r - 1, y);
        c.set_child(r, q);
      } else {
        a.set_entry(d - 1, y);
        c.set_child(0, q);
      }
      if (write_block(t, lb, nbuf.b) == 0 || write_block(t, cb, c.b) == 0 ||
          write_block(t, ab, a.b) == 0)
        return 0;
      return kPlaced;
    }
  }
  if (d < a.count()) {
    int32_t rb = a.child(d + 1);
    if (read_node(t, rb, nbuf.b) == 0) return 0;
    int nr = nb.count();
    if (nr < t.m) {
      std::memmove(nb.entry(1), nb.entry(0), static_cast<size_t>(nr) * t.esize);
      for (int i = nr; i >= 0; --i) nb.set_child(i + 1, nb.child(i));
      nb.set_entry(0, a.entry(d));
      nb.set_count(nr + 1);
      if (r == t.m) {
        nb.set_child(0, q);
        a.set_entry(d, y);
      } else {
        nb.set_child(0, c.child(t.m));
        a.set_entry(d, c.entry(t.m - 1));
        c.set_count(t.m - 1);
        place(c, r, y, q);
      }
      if (write_block(t, rb, nbuf.b) == 0 || write_block(t, cb, c.b) == 0 ||
          write_block(t, ab, a.b) == 0)
        return 0;
      return kPlaced;
    }
  }
  return kCarry;
}

// Inserts x below node ab at the given depth.
int descend(const Tree& t, int32_t ab, const uint8_t* x, int depth, Carry* up) {
  if (depth > kMaxDepth) return damaged(t);  // I6
  Buf abuf;
  if (read_node(t, ab, abuf.b) == 0) return 0;
  Node a{abuf.b, t.m, t.esize};
  int r;
  if (search_node(t, a, x, &r)) return kDuplicate;
  if (a.leaf()) {
    if (a.count() < t.m) {
      place(a, r, x, 0);
      return write_block(t, ab, a.b) == 0 ? 0 : kPlaced;
    }
    std::memcpy(up->entry, x, t.esize);
    up->right = 0;
    up->pos = r;
    return kCarry;
  }
  int32_t cb = a.child(r);
  int res = descend(t, cb, x, depth + 1, up);
  if (res != kCarry) return res;
  // The child was full: relieve it through a neighbour, or split it.
  Buf cbuf;
  if (read_node(t, cb, cbuf.b) == 0) return 0;
  Node c{cbuf.b, t.m, t.esize};
  Carry y = *up;
  res = push(t, a, ab, r, c, cb, y.pos, y.entry, y.right);
  if (res != kCarry) return res;
  Carry mid;
  if (split(t, c, cb, y.pos, y.entry, y.right, &mid) == 0) return 0;
  if (a.count() < t.m) {
    place(a, r, mid.entry, mid.right);
    return write_block(t, ab, a.b) == 0 ? 0 : kPlaced;
  }
  std::memcpy(up->entry, mid.entry, t.esize);
  up->right = mid.right;
  up->pos = r;
  return kCarry;
}

}  // namespace

int tree_insert(const Tree& t, const uint8_t* x) {
  if (t.m < 2) return damaged(t);  // no node can hold this index's entries
  int32_t root;
  if (read_slot(t, t.index, &root) == 0) return 0;
  Buf nbuf{};
  Node n{nbuf.b, t.m, t.esize};
  if (root == 0) {
    int32_t b;
    if (alloc_block(t, &b) == 0) return 0;
    n.set_entry(0, x);
    n.set_count(1);
    if (write_block(t, b, nbuf.b) == 0) return 0;
    return write_slot(t, t.index, b);
  }
  Carry up;
  int res = descend(t, root, x, 1, &up);
  if (res != kCarry) return res;
  // The root was full: split it; a new root holds the middle entry.
  Buf rbuf;
  if (read_node(t, root, rbuf.b) == 0) return 0;
  Node r{rbuf.b, t.m, t.esize};
  Carry mid;
  if (split(t, r, root, up.pos, up.entry, up.right, &mid) == 0) return 0;
  int32_t nb;
  if (alloc_block(t, &nb) == 0) return 0;
  n.set_entry(0, mid.entry);
  n.set_child(0, root);
  n.set_child(1, mid.right);
  n.set_count(1);
  if (write_block(t, nb, nbuf.b) == 0) return 0;
  return write_slot(t, t.index, nb);
}

}  // namespace dx
