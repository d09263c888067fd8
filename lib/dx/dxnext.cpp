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
// With ahead_recno, also the record number `ahead` entries after the new
// position when the leaf holds it (-1 when it does not), as dxpeek gives it.
int32_t step_in_leaf(FileControlBlock* f, int ahead, int32_t* ahead_recno) {
  const int m = f->node_capacity, esize = f->entry_size;
  if (f->cursor_block < dx::kFirstNode || f->index_handle < 0 || esize == 0 ||
      f->node_buffer.size() < static_cast<size_t>(dx::kBlockSize) || f->current_key_parts == nullptr ||
      f->current_index < 0 || f->current_index >= dx::kMaxIndexes)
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
  const auto& parts = *f->current_key_parts;
  if (pos >= 0 && dx::compare_parts(parts.data(), static_cast<int>(parts.size()), fresh.entry(pos + 1),
                                    copy.entry(pos), true) <= 0)
    return -2;
  f->cursor_position = static_cast<int16_t>(pos + 1);
  std::memcpy(copy.entry(pos + 1), fresh.entry(pos + 1), static_cast<size_t>(esize));
  if (ahead_recno != nullptr) {
    const int later = pos + 1 + ahead;
    *ahead_recno = ahead >= 1 && later < n ? dx::entry_recno(fresh.entry(later)) : -1;
  }
  return dx::entry_recno(fresh.entry(pos + 1));
}

int32_t general_step(FileControlBlock* file) {
  dx::Tree t;
  if (!dx::view_of(file, &t)) return -1;
  bool failed;
  return dx::tree_next(t, &failed);
}

}  // namespace

int32_t dxnext(FileControlBlock* file) {
  int32_t r = step_in_leaf(file, 0, nullptr);
  if (r != -2) return r;
  return general_step(file);
}

int32_t dxnext(FileControlBlock* file, int ahead, int32_t* ahead_recno) {
  int32_t r = step_in_leaf(file, ahead, ahead_recno);
  if (r != -2) return r;
  r = general_step(file);
  *ahead_recno = r > 0 ? dxpeek(file, ahead) : -1;
  return r;
}
