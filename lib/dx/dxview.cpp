// dxview: builds the engine's view of the current index of an open file.
#include "dx/dxview.h"

#include "err/derror.h"

namespace dx {

// Fills a Tree from the file's control block: handle, index number and key layout are copied, but
// name and cursor stay pointers into the block, so it must outlive the Tree, and a walk moves the
// file's own cursor.
bool view_of(FileControlBlock* file, Tree* t) {
  // The walks copy the cursor's entry into node_buffer without resizing it, hence the full block.
  if (file->current_index < 0 || file->current_index >= kMaxIndexes ||
      file->current_key_parts == nullptr || file->index_handle < 0 ||
      file->node_buffer.size() < static_cast<size_t>(kBlockSize)) {
    dseterr(derr::kIndexInconsistent, file->name.c_str(), file->current_index);
    return false;
  }
  t->fd = file->index_handle;
  t->index = file->current_index;
  t->name = file->name.c_str();
  const auto& parts = *file->current_key_parts;
  t->nparts = 0;
  int key = 0;
  for (const KeyPart& p : parts) {
    if (t->nparts == kMaxParts) break;
    Part& q = t->parts[t->nparts++];
    q.length = static_cast<int16_t>(p.length);
    q.offset = static_cast<int16_t>(p.offset);
    q.type = static_cast<int16_t>(p.type);
    q.count = static_cast<int16_t>(p.element_count);
    q.size = static_cast<int16_t>(p.element_size);
    key += p.length;
  }
  // Parts of 10 and 6 bytes give entries of 20.
  t->esize = 4 + key;
  t->m = node_capacity(t->esize);
  t->cur.block = &file->cursor_block;
  t->cur.pos = &file->cursor_position;
  t->cur.node = file->node_buffer.data();
  t->cur.parent = &file->cursor_parent;
  return true;
}

}  // namespace dx
