// dxalloc: taking a node block from the free list or the end of the index
// file, and giving one back to the free list.
#include <cerrno>
#include <cstring>

#include "dx/dxcache.h"
#include "dx/dxtree.h"

namespace dx {

int alloc_block(const Tree& t, int32_t* block) {
  int32_t head;
  if (read_slot(t, kFreeListSlot, &head) == 0) return 0;
  uint8_t buf[kBlockSize];
  int32_t b = 0;
  if (head != 0) {
    if (read_raw(t, head, buf) == 0) return 0;
    if (get16(buf + count_offset()) == kFreeMark) {
      int32_t next = get32(buf + free_next_offset());
      if (next != 0 && (next < kFirstNode || next >= file_blocks(t) || next == head))
        return damaged(t);  // I1, I8
      if (write_slot(t, kFreeListSlot, next) == 0) return 0;
      b = head;
    }
  }
  if (b == 0) {
    int64_t bytes = index_cache().size(t.fd);
    if (bytes < 0) return io_failed(t, errno);
    int64_t size_blocks = (bytes + kBlockSize - 1) / kBlockSize;
    if (size_blocks < kFirstNode) size_blocks = kFirstNode;
    if (size_blocks > INT32_MAX) return damaged(t);
    b = static_cast<int32_t>(size_blocks);
  }
  std::memset(buf, 0, sizeof buf);
  if (write_block(t, b, buf) == 0) return 0;
  *block = b;
  return 1;
}

int free_block(const Tree& t, int32_t block) {
  int32_t head;
  if (read_slot(t, kFreeListSlot, &head) == 0) return 0;
  uint8_t buf[kBlockSize] = {};
  put16(buf + count_offset(), kFreeMark);
  put32(buf + free_next_offset(), head);
  if (write_block(t, block, buf) == 0) return 0;
  return write_slot(t, kFreeListSlot, block);
}

}  // namespace dx
