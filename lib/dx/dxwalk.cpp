// dxwalk: searching a B-tree for the first entry not less than a given one,
// and moving the index cursor in index order.
#include <cerrno>
#include <cstring>

#include "d/d.h"
#include "dx/dxcache.h"
#include "dx/dxmap.h"
#include "dx/dxtree.h"

namespace dx {
namespace {

struct Buf {
  uint8_t b[kBlockSize];
};

// Of the cursor's copy of its node only the entry at the cursor position is
// ever read back (to tell whether the block changed under the cursor), so
// that entry is all that is copied.
void set_cursor_entry(const Tree& t, int32_t block, int pos, const uint8_t* entry) {
  *t.cur.block = block;
  *t.cur.pos = static_cast<int16_t>(pos);
  if (pos >= 0 && pos < t.m) std::memcpy(Node{t.cur.node, t.m, t.esize}.entry(pos), entry, t.esize);
}

void set_cursor(const Tree& t, int32_t block, int pos, const uint8_t* node) {
  const bool within = pos >= 0 && pos < t.m;
  set_cursor_entry(t, block, pos, within ? Node{const_cast<uint8_t*>(node), t.m, t.esize}.entry(pos) : nullptr);
}

// Notes that the cursor came down to leaf from node `above`, its child
// number `child` there (above 0: from nowhere, nothing kept).
void note_parent(const Tree& t, int32_t leaf, int32_t above, int child) {
  CursorParent* p = t.cur.parent;
  if (p == nullptr) return;
  if (above == 0 || leaf == 0) {
    p->leaf = 0;
    return;
  }
  p->leaf = leaf;
  p->block = above;
  p->child = static_cast<int16_t>(child);
  p->index = static_cast<int16_t>(t.index);
  p->handle = t.fd;
  p->generation = index_cache().generation();
}

// r for a strict search: the number of entries not greater than x.
int upper_bound(const Tree& t, const Node& n, const uint8_t* x) {
  int lo = 0, hi = n.count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compare(t, n.entry(mid), x, true) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The walk below in place over the whole map of a locked index file
// (dxmap.h) while the cache holds no changed block, so that the file's
// bytes are the tree's: the same checks of every number and node (each node
// checked once, marked as the cache marks its pages), without a call per
// block. kOffMap when it cannot answer (a block past the map, anything
// that is to be reported): the walk through the cache then answers.
constexpr int32_t kOffMap = -3;

int32_t locate_in_map(const Tree& t, const FileMap& fm, const uint8_t* x, bool strict, Walked* walked) {
  const int64_t size = index_cache().size(t.fd);
  if (size < 0 || size > fm.size || fm.marks == nullptr) return kOffMap;
  const int64_t blocks = size / kBlockSize;
  if (blocks < kFirstNode) return kOffMap;
  int32_t b = get32(fm.bytes + root_offset(t.index));
  if (b != 0 && (b < kFirstNode || b >= blocks)) return kOffMap;  // I1
  const uint64_t checked = (static_cast<uint64_t>(blocks) << 8) | static_cast<uint64_t>(t.m + 1);
  int32_t answer = -1;
  int32_t at_block = 0;
  int at_pos = -1;
  const uint8_t* at_entry = nullptr;
  for (int depth = 1; b != 0; ++depth) {
    if (depth > kMaxDepth || b < kFirstNode || b >= blocks) return kOffMap;  // I6, I3
    const uint8_t* p = fm.bytes + static_cast<int64_t>(b) * kBlockSize;
    for (int line = 64; line < kBlockSize; line += 64) __builtin_prefetch(p + line);
    uint64_t& mark = fm.marks[b];
    if (mark == 0 || (mark & 0xff) != (checked & 0xff) || (mark >> 8) > static_cast<uint64_t>(blocks)) {
      if (!node_sound(t, b, p, blocks)) return kOffMap;
      mark = checked;
    }
    const Node n{const_cast<uint8_t*>(p), t.m, t.esize};
    int r;
    bool found = false;
    if (strict)
      r = upper_bound(t, n, x);
    else
      found = search_node(t, n, x, &r);
    if (r < n.count()) {
      answer = entry_recno(n.entry(r));
      at_block = b;
      at_pos = r;
      at_entry = n.entry(r);
    }
    if (walked != nullptr && n.leaf()) {
      walked->leaf = b;
      walked->leaf_node = p;
    }
    if (found) break;
    b = n.child(r);
  }
  if (at_block != 0) {
    set_cursor_entry(t, at_block, at_pos, at_entry);
    if (walked != nullptr) walked->moved = true;
  }
  return answer;
}

}  // namespace

int32_t tree_locate(const Tree& t, const uint8_t* x, bool strict, bool* failed, Walked* walked) {
  *failed = false;
  if (walked != nullptr) *walked = Walked{};
  if (const FileMap* fm = file_map(t.fd); fm != nullptr && cache_enabled() && !index_cache().holds_changes()) {
    const int32_t r = locate_in_map(t, *fm, x, strict, walked);
    if (r != kOffMap) return r;
    if (walked != nullptr) *walked = Walked{};
  }
  int32_t b;
  if (read_slot(t, t.index, &b) == 0) {
    *failed = true;
    return -1;
  }
  const int64_t blocks = file_blocks(t);  // a search changes nothing
  if (blocks < 0) {
    io_failed(t, errno);
    *failed = true;
    return -1;
  }
  int32_t answer = -1;
  int32_t at_block = 0;
  int at_pos = -1;
  bool at_leaf = false;
  int32_t above = 0, at_above = 0;  // the node above the one met, and above the one answered
  int child = -1, at_child = -1;
  Buf at_entry;  // the entry answered, for the cursor
  for (int depth = 1; b != 0; ++depth) {
    const uint8_t* p = depth > kMaxDepth ? nullptr : peek_node(t, b, blocks);
    if (p == nullptr) {
      if (depth > kMaxDepth) damaged(t);  // I6
      *failed = true;
      return -1;
    }
    // A node met at random is rarely in the processor's cache: asking for
    // all its lines at once lets the steps of the search wait for one
    // fetch, not one after another.
    for (int line = 64; line < kBlockSize; line += 64) __builtin_prefetch(p + line);
    Node n{const_cast<uint8_t*>(p), t.m, t.esize};
    int r;
    bool found = false;
    if (strict)
      r = upper_bound(t, n, x);
    else
      found = search_node(t, n, x, &r);
    if (r < n.count()) {
      answer = entry_recno(n.entry(r));
      at_block = b;
      at_pos = r;
      at_leaf = n.leaf();
      at_above = above;
      at_child = child;
      std::memcpy(at_entry.b, n.entry(r), t.esize);
    }
    if (walked != nullptr && n.leaf()) {
      walked->leaf = b;
      walked->leaf_node = p;
    }
    if (found) break;
    above = b;
    child = r;
    b = n.child(r);
  }
  if (at_block != 0) {
    set_cursor_entry(t, at_block, at_pos, at_entry.b);
    note_parent(t, at_block, at_leaf ? at_above : 0, at_child);
    if (walked != nullptr) walked->moved = true;
  }
  return answer;
}

int tree_first(const Tree& t) {
  int32_t b;
  if (read_slot(t, t.index, &b) == 0) return 0;
  Buf nbuf{};
  if (b == 0) {
    set_cursor(t, 0, -1, nbuf.b);
    return 1;
  }
  Node n{nbuf.b, t.m, t.esize};
  for (int depth = 1;; ++depth) {
    if (depth > kMaxDepth) return damaged(t);  // I6
    if (read_node(t, b, nbuf.b) == 0) return 0;
    if (n.leaf()) break;
    b = n.child(0);
  }
  set_cursor(t, b, -1, nbuf.b);
  return 1;
}

namespace {

constexpr int32_t kNoShortcut = -2;

// After entry i of an inner node, the next entry in index order is the
// first of the leftmost leaf below child i + 1: the nodes a search for the
// entry after entry i would meet, without comparing keys. The cursor goes
// there, and the node above that leaf is noted (child i + 1 of `from`
// when it is the leaf). kNoShortcut when a child number lies outside the file or the leaf
// is empty (the search from the root then decides); -1 with *failed when a
// node fails its check, as that search would.
int32_t first_right_of(const Tree& t, int32_t child, int32_t from, int from_child, bool* failed) {
  const int64_t blocks = file_blocks(t);
  if (blocks < 0) return kNoShortcut;
  int32_t above = from;
  int above_child = from_child;
  for (int depth = 1; depth <= kMaxDepth; ++depth) {
    if (child < kFirstNode || child >= blocks) return kNoShortcut;
    const uint8_t* p = peek_node(t, child, blocks);
    if (p == nullptr) {
      *failed = true;
      return -1;
    }
    Node n{const_cast<uint8_t*>(p), t.m, t.esize};
    if (n.leaf()) {
      if (n.count() < 1) return kNoShortcut;
      set_cursor(t, child, 0, p);
      note_parent(t, child, above, above_child);
      return entry_recno(n.entry(0));
    }
    above = child;
    above_child = 0;
    child = n.child(0);
  }
  return kNoShortcut;
}

// At the last entry of leaf b: when the node above it is noted and the
// index cache holds the same bytes as then, the next entry is that node's
// entry at the leaf's child number (a leaf that is the node's last child
// leaves it to the search from the root: kNoShortcut). -1 with *failed
// when the node fails its check, as the search would.
int32_t past_leaf_end(const Tree& t, int32_t b, bool* failed) {
  CursorParent* p = t.cur.parent;
  if (p == nullptr || p->leaf != b || p->leaf == 0 || p->index != t.index || p->handle != t.fd ||
      p->generation != index_cache().generation())
    return kNoShortcut;
  const int64_t blocks = file_blocks(t);
  if (blocks < 0 || p->block < kFirstNode || p->block >= blocks) return kNoShortcut;
  const uint8_t* q = peek_node(t, p->block, blocks);
  if (q == nullptr) {
    *failed = true;
    return -1;
  }
  Node n{const_cast<uint8_t*>(q), t.m, t.esize};
  const int c = p->child;
  if (n.leaf() || c < 0 || c >= n.count() || n.child(c) != b) return kNoShortcut;
  p->leaf = 0;  // the cursor leaves the leaf
  set_cursor(t, p->block, c, q);
  return entry_recno(n.entry(c));
}

// One step of tree_next, without the order check.
int32_t step_next(const Tree& t, bool* failed) {
  *failed = false;
  int32_t b = *t.cur.block;
  if (b == 0) return -1;
  // The block may have changed since the cursor was set: freed, reused by
  // another index, split. Read it raw and trust only what matches.
  Buf fbuf;
  const uint8_t* fp = index_cache().peek(t.fd, static_cast<int64_t>(b) * kBlockSize, kBlockSize);
  if (fp == nullptr || b >= file_blocks(t)) {
    if (read_raw(t, b, fbuf.b) == 0) {
      *failed = true;
      return -1;
    }
    fp = fbuf.b;
  }
  Node fresh{const_cast<uint8_t*>(fp), t.m, t.esize};
  Node copy{t.cur.node, t.m, t.esize};
  int pos = *t.cur.pos;
  int fn = fresh.count();
  bool sane = fn >= 0 && fn <= t.m;
  bool same = false;
  if (sane && fresh.leaf()) {
    same = pos == -1 || (pos < fn && std::memcmp(fresh.entry(pos), copy.entry(pos), t.esize) == 0);
    if (same && pos + 1 < fn) {
      // Only the entry at the cursor position of the copy is ever compared.
      *t.cur.pos = static_cast<int16_t>(pos + 1);
      std::memcpy(copy.entry(pos + 1), fresh.entry(pos + 1), t.esize);
      return entry_recno(fresh.entry(pos + 1));
    }
  }
  if (pos < 0 || pos >= t.m) return -1;
  if (sane && same && fresh.leaf()) {
    const int32_t r = past_leaf_end(t, b, failed);
    if (r != kNoShortcut) return r;
  }
  uint8_t last[kBlockSize];
  std::memcpy(last, copy.entry(pos), t.esize);
  // A leaf that changed may hold the entry elsewhere; one that did not
  // holds it at the cursor, its last entry.
  if (sane && fresh.leaf() && !same) {
    int r;
    if (search_node(t, fresh, last, &r) && r + 1 < fn) {
      set_cursor(t, b, r + 1, fp);
      return entry_recno(copy.entry(r + 1));
    }
  }
  if (sane && !fresh.leaf() && pos < fn && std::memcmp(fresh.entry(pos), last, t.esize) == 0) {
    const int32_t r = first_right_of(t, fresh.child(pos + 1), b, pos + 1, failed);
    if (r != kNoShortcut) return r;
  }
  return tree_locate(t, last, true, failed);
}

}  // namespace

int32_t tree_next(const Tree& t, bool* failed) {
  // Index order only moves forward. On a damaged file (entries out of
  // order) the step could land at or before the entry it left and go round
  // for ever, so a step that does not move forward is damage.
  uint8_t previous[kBlockSize];
  const int pos = *t.cur.pos;
  const bool has_previous = *t.cur.block != 0 && pos >= 0 && pos < t.m;
  if (has_previous) std::memcpy(previous, Node{t.cur.node, t.m, t.esize}.entry(pos), t.esize);
  int32_t r = step_next(t, failed);
  if (r < 0 || !has_previous) return r;
  const int now = *t.cur.pos;
  if (now < 0 || now >= t.m || compare(t, Node{t.cur.node, t.m, t.esize}.entry(now), previous, true) <= 0) {
    *failed = true;
    damaged(t);
    return -1;
  }
  return r;
}

}  // namespace dx
