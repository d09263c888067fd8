// dxpeek: the record number of the entry `ahead` places after the cursor,
// when it lies in the block the cursor stands in as the cache holds it; -1
// otherwise. Only
// a hint for read-ahead: it records no error and changes nothing.
#include "d/d.h"
#include "dx/dx.h"
#include "dx/dxcache.h"
#include "dx/dxnode.h"

int32_t dxpeek(const FileControlBlock* file, int ahead) {
  if (file->cursor_block <= 0 || file->index_handle < 0 || file->entry_size == 0) return -1;
  const uint8_t* p = dx::index_cache().peek(file->index_handle,
                                           static_cast<int64_t>(file->cursor_block) * dx::kBlockSize,
                                           dx::kBlockSize);
  if (p == nullptr) return -1;
  int m = file->node_capacity;
  int n = dx::get16(p + dx::count_offset());
  int next = file->cursor_position + ahead;
  if (n < 0 || n > m || ahead < 1 || next < 0 || next >= n) return -1;
  return dx::get32(p + dx::entry_offset(m, file->entry_size, next));
}
