// dxblock: reading and writing the blocks of an index file through the block
// cache, checking every number before it is used.
#include <cerrno>
#include <cstring>

#include "dx/dxcache.h"
#include "dx/dxtree.h"

namespace dx {

int64_t file_blocks(const Tree& t) {
  int64_t n = index_cache().size(t.fd);
  return n < 0 ? -1 : n / kBlockSize;
}

int read_raw(const Tree& t, int32_t block, uint8_t* buf) {
  int64_t blocks = file_blocks(t);
  if (blocks < 0) return io_failed(t, errno);
  if (block < 0 || block >= blocks) return damaged(t);
  long r = index_cache().read(t.fd, buf, kBlockSize, static_cast<int64_t>(block) * kBlockSize);
  if (r < 0) return io_failed(t, errno);
  if (r != kBlockSize) return damaged(t);
  return 1;
}

namespace {

// Checks a node's count and children (I2, I3). 1, or 0 with 1028.
int check_node(const Tree& t, int32_t block, uint8_t* buf) {
  const Node n{buf, t.m, t.esize};
  const bool leaf = n.count() >= 0 && n.count() <= t.m && n.leaf();
  return node_sound(t, block, buf, leaf ? 0 : file_blocks(t)) ? 1 : damaged(t);
}

}  // namespace

bool node_sound(const Tree& t, int32_t block, const uint8_t* buf, int64_t blocks) {
  const Node n{const_cast<uint8_t*>(buf), t.m, t.esize};
  const int count = n.count();
  if (count < 0 || count > t.m) return false;  // I2 (a free block too)
  if (n.leaf()) {
    // Children p1..pn all zero: their bytes compared with zeros at once.
    static const uint8_t kZeros[kBlockSize] = {};
    return std::memcmp(buf + child_offset(1), kZeros, static_cast<size_t>(4 * count)) == 0;  // I3
  }
  for (int i = 0; i <= count; ++i) {
    const int32_t c = n.child(i);
    if (c < kFirstNode || c >= blocks || c == block) return false;  // I3
  }
  return true;
}

int read_node(const Tree& t, int32_t block, uint8_t* buf) {
  if (block < kFirstNode) return damaged(t);
  if (read_raw(t, block, buf) == 0) return 0;
  return check_node(t, block, buf);
}

const uint8_t* peek_node(const Tree& t, int32_t block) {
  int64_t blocks = file_blocks(t);
  if (blocks < 0) return io_failed(t, errno), nullptr;
  return peek_node(t, block, blocks);
}

const uint8_t* peek_node(const Tree& t, int32_t block, int64_t blocks) {
  if (block < kFirstNode) return damaged(t), nullptr;
  if (block >= blocks) return damaged(t), nullptr;
  uint64_t* mark = nullptr;
  const uint8_t* p = index_cache().peek_marked(t.fd, static_cast<int64_t>(block) * kBlockSize, kBlockSize, &mark);
  if (p == nullptr) {
    // Not cached (cache off) or unreadable: fall back to a copy.
    static uint8_t buf[kBlockSize];
    if (read_node(t, block, buf) == 0) return nullptr;
    return buf;
  }
  // The cached bytes are checked once for a capacity and a file size: the
  // mark says for which, and goes back to 0 when the bytes change. A file
  // at least as long still holds every child the check saw.
  const uint64_t checked = (static_cast<uint64_t>(blocks) << 8) | static_cast<uint64_t>(t.m + 1);
  if (*mark != 0 && (*mark & 0xff) == (checked & 0xff) && (*mark >> 8) <= static_cast<uint64_t>(blocks)) return p;
  if (check_node(t, block, const_cast<uint8_t*>(p)) == 0) return nullptr;
  *mark = checked;
  return p;
}

void still_checked(const Tree& t, int32_t block) {
  const int64_t blocks = file_blocks(t);
  if (blocks < 0 || block < kFirstNode || block >= blocks) return;
  uint64_t* mark = nullptr;
  if (index_cache().peek_marked(t.fd, static_cast<int64_t>(block) * kBlockSize, kBlockSize, &mark) == nullptr) return;
  *mark = (static_cast<uint64_t>(blocks) << 8) | static_cast<uint64_t>(t.m + 1);
}

int write_block(const Tree& t, int32_t block, const uint8_t* buf) {
  if (block < 0) return damaged(t);
  long w = index_cache().write(t.fd, buf, kBlockSize, static_cast<int64_t>(block) * kBlockSize);
  if (w != kBlockSize) return io_failed(t, w < 0 ? errno : EIO);
  return 1;
}

int read_slot(const Tree& t, int slot, int32_t* value) {
  int64_t blocks = file_blocks(t);
  if (blocks < 0) return io_failed(t, errno);
  if (blocks < kFirstNode) return damaged(t);  // shorter than its header
  uint8_t b[4];
  const uint8_t* p = index_cache().peek(t.fd, root_offset(slot), 4);
  if (p == nullptr) {
    long r = index_cache().read(t.fd, b, 4, root_offset(slot));
    if (r < 0) return io_failed(t, errno);
    if (r != 4) return damaged(t);
    p = b;
  }
  int32_t v = get32(p);
  if (v != 0 && (v < kFirstNode || v >= blocks)) return damaged(t);  // I1
  *value = v;
  return 1;
}

int write_slot(const Tree& t, int slot, int32_t value) {
  uint8_t b[4];
  put32(b, value);
  long w = index_cache().write(t.fd, b, 4, root_offset(slot));
  if (w != 4) return io_failed(t, w < 0 ? errno : EIO);
  return 1;
}

}  // namespace dx
