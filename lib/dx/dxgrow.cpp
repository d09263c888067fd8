// dxgrow: inserting an entry into a B-tree: placing it in a node with room,
// pushing one entry into a neighbour of a full node, splitting a full node,
// and growing a new root when the old root splits.
#include <cstring>

#include "dx/dxcache.h"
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

// Where the last inserts went, per index, depth and stream: the number of
// entries of the node after the insert's place (0: after the last entry),
// and whether the two last inserts there agreed. Entries that come in order
// go to the same place each time, and are then placed with a comparison or
// two a level instead of a binary search. An index of several parts keeps
// a stream for each value of its first part (a city, say, whose entries
// come in the order of the second part); an index of one part keeps one.
// Only a guess, checked against the node: a wrong one (another file,
// another tree) costs those comparisons.
struct Finger {
  uint16_t from_end = 0;  // + 1; 0: none yet
  bool steady = false;
};
// Kept small (a few KB): only the first indexes of a file, and the levels
// of trees of up to some billions of entries, keep fingers.
constexpr int kStreams = 32;
constexpr int kFingerIndexes = 16;
constexpr int kFingerDepth = 12;
Finger g_fingers[kFingerIndexes][kFingerDepth + 1][kStreams];

int stream_of(const Tree& t, const uint8_t* x) {
  if (t.nparts < 2) return 0;
  uint32_t h = 2166136261u;
  for (int i = 0; i < t.parts[0].length; ++i) h = (h ^ x[4 + i]) * 16777619u;
  return static_cast<int>((h ^ (h >> 15)) % kStreams);
}

// search_node's answer, the guessed place tried first.
bool search_with_finger(const Tree& t, const Node& n, const uint8_t* x, int depth, int stream, int* r) {
  if (t.index < 0 || t.index >= kFingerIndexes || depth < 0 || depth > kFingerDepth) return search_node(t, n, x, r);
  Finger& f = g_fingers[t.index][depth][stream];
  const int count = n.count();
  if (f.steady && f.from_end >= 1 && f.from_end - 1 <= count) {
    const int g = count - (f.from_end - 1);
    if ((g == 0 || compare(t, x, n.entry(g - 1), true) > 0) && (g == count || compare(t, x, n.entry(g), true) < 0)) {
      *r = g;
      return false;
    }
  }
  const bool present = search_node(t, n, x, r);
  const auto from_end = static_cast<uint16_t>(count - *r + 1);
  f.steady = from_end == f.from_end;
  f.from_end = from_end;
  return present;
}

// Inserts x below node ab at the given depth.
int descend(const Tree& t, int32_t ab, const uint8_t* x, int depth, Carry* up) {
  if (depth > kMaxDepth) return damaged(t);  // I6
  // Search the node where the cache holds it; copy it only to change it.
  const uint8_t* p = peek_node(t, ab);
  if (p == nullptr) return 0;
  Node pa{const_cast<uint8_t*>(p), t.m, t.esize};
  int r;
  if (search_with_finger(t, pa, x, depth, stream_of(t, x), &r)) return kDuplicate;
  if (pa.leaf()) {
    if (pa.count() < t.m) {
      uint8_t* w = index_cache().modify(t.fd, static_cast<int64_t>(ab) * kBlockSize);
      if (w != nullptr) {
        Node wa{w, t.m, t.esize};
        place(wa, r, x, 0);
        still_checked(t, ab);  // one more entry, children still all 0
        return kPlaced;
      }
      Buf abuf;
      std::memcpy(abuf.b, p, kBlockSize);
      Node a{abuf.b, t.m, t.esize};
      place(a, r, x, 0);
      return write_block(t, ab, a.b) == 0 ? 0 : kPlaced;
    }
    std::memcpy(up->entry, x, t.esize);
    up->right = 0;
    up->pos = r;
    return kCarry;
  }
  int32_t cb = pa.child(r);
  int res = descend(t, cb, x, depth + 1, up);
  if (res != kCarry) return res;
  Buf abuf;
  if (read_node(t, ab, abuf.b) == 0) return 0;
  Node a{abuf.b, t.m, t.esize};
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
