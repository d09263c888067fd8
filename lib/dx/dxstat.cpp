// dxstat: counts the nodes, entries and levels of every index of an index
// file, and the blocks of its free list. Returns 1, or 0 with the error
// recorded.
#include "dx/dxstat.h"

#include <cerrno>
#include <vector>

#include "d/d.h"
#include "dx/dx.h"
#include "dx/dxsaved.h"
#include "dx/dxtree.h"
#include "dx/dxview.h"

namespace {

// Walks the tree below block b at level depth; false with the error
// recorded when it is damaged.
bool walk(const dx::Tree& t, int32_t b, int depth, std::vector<uint8_t>& seen, dx::IndexStats& s) {
  if (depth > dx::kMaxDepth || b < dx::kFirstNode || static_cast<size_t>(b) >= seen.size() || seen[b] != 0)
    return dx::damaged(t) != 0;
  seen[b] = 1;
  uint8_t buf[dx::kBlockSize];
  if (dx::read_node(t, b, buf) == 0) return false;
  dx::Node n{buf, t.m, t.esize};
  ++s.blocks;
  s.entries += n.count();
  if (n.leaf()) {
    if (s.depth == 0) s.depth = depth;
    return depth == s.depth || dx::damaged(t) != 0;
  }
  // The children's numbers are copied first: the walk below reuses no
  // buffer of ours, but keeps this node's stack frame small.
  std::vector<int32_t> children;
  for (int i = 0; i <= n.count(); ++i) children.push_back(n.child(i));
  for (int32_t c : children)
    if (!walk(t, c, depth + 1, seen, s)) return false;
  return true;
}

}  // namespace

int dxstat(FileControlBlock* file, dx::IndexFileStats* stats) {
  *stats = dx::IndexFileStats{};
  int list[dx::kMaxIndexes];
  int n = dixlist(file, list);
  if (n == 0) return 1;
  dx::SavedIndex saved(file);
  std::vector<uint8_t> seen;
  for (int k = 0; k < n; ++k) {
    dsetix(file, list[k]);
    dx::Tree t;
    if (!dx::view_of(file, &t)) return 0;
    if (k == 0) {
      stats->blocks = dx::file_blocks(t);
      if (stats->blocks < 0) return dx::io_failed(t, errno);
      seen.assign(static_cast<size_t>(stats->blocks), 0);
    }
    dx::IndexStats s;
    s.index = list[k];
    s.capacity = t.m;
    s.entry_size = t.esize;
    if (t.m < 2) return dx::damaged(t);
    int32_t root = 0;
    if (dx::read_slot(t, t.index, &root) == 0) return 0;
    if (root != 0 && !walk(t, root, 1, seen, s)) return 0;
    stats->indexes.push_back(s);
    if (k == n - 1) {
      int32_t b = 0;
      if (dx::read_slot(t, dx::kFreeListSlot, &b) == 0) return 0;
      while (b != 0) {
        if (b < dx::kFirstNode || static_cast<size_t>(b) >= seen.size() || seen[b] != 0) return dx::damaged(t);
        seen[b] = 2;
        ++stats->free_blocks;
        uint8_t buf[dx::kBlockSize];
        if (dx::read_raw(t, b, buf) == 0) return 0;
        if (dx::get16(buf + dx::count_offset()) != dx::kFreeMark) return dx::damaged(t);
        b = dx::get32(buf + dx::free_next_offset());
      }
    }
  }
  return 1;
}
