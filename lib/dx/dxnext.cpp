// dxnext: moves the cursor of the current index to the next entry in index
// order. Returns its record number, or -1 at the end (or with an error
// pending).
#include <cstring>

#include "dx/dx.h"
#include "dx/dxcache.h"
#include "dx/dxview.h"

namespace {

// The common step, within the leaf the cursor stands in and unchanged
// there: no view of the key parts is needed. -2 when it does not apply.
int32_t step_in_leaf(FileControlBlock* f) {
  const int m = f->node_capacity, esize = f->entry_size;
  if (f->cursor_block < dx::kFirstNode || f->index_handle < 0 || esize == 0 ||
      f->node_buffer.size() < static_cast<size_t>(dx::kBlockSize))
    return -2;
  const uint8_t* p = dx::index_cache().peek(
      f->index_handle, static_cast<int64_t>(f->cursor_block) * dx::kBlockSize, dx::kBlockSize);
  if (p == nullptr) return -2;
  dx::Node fresh{const_cast<uint8_t*>(p), m, esize};
  dx::Node copy{f->node_buffer.data(), m, esize};
  int n = fresh.count(), pos = f->cursor_position;
  if (n < 0 || n > m || !fresh.leaf() || pos + 1 >= n || pos < -1) return -2;
  if (pos >= 0 && std::memcmp(fresh.entry(pos), copy.entry(pos), static_cast<size_t>(esize)) != 0) return -2;
  // Index order only moves forward: a leaf whose next entry does not sort
  // after the one at the cursor is damaged, and the general step reports it
  // (stepping on here could go round for ever).
  if (pos >= 0 && dxkeycmp(f, fresh.entry(pos + 1), copy.entry(pos), 1) <= 0) return -2;
  f->cursor_position = static_cast<int16_t>(pos + 1);
  std::memcpy(copy.entry(pos + 1), fresh.entry(pos + 1), static_cast<size_t>(esize));
  return dx::entry_recno(fresh.entry(pos + 1));
}

}  // namespace

int32_t dxnext(FileControlBlock* file) {
  int32_t r = step_in_leaf(file);
  if (r != -2) return r;
  dx::Tree t;
  if (!dx::view_of(file, &t)) return -1;
  bool failed;
  return dx::tree_next(t, &failed);
}
