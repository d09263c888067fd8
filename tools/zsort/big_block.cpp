// big_block: anonymous mappings, grown by remapping.
#include "big_block.h"

#include <sys/mman.h>

#include <utility>

namespace zsort {
namespace {

// Keeps one private mapping that only grows, in whole pages, until release unmaps it; a request of
// 5000 bytes maps 8192.
constexpr size_t kPage = 4096;

size_t rounded(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

}  // namespace

bool BigBlock::resize(size_t bytes) {
  if (bytes <= size_) return true;
  size_t want = rounded(bytes);
  if (want < bytes) return false;  // wrapped around
  // The mapping may move, so pointers into the block are stale after growth; on failure the old
  // mapping stays, as data_ is not yet changed.
  void* p = data_ ? mremap(data_, size_, want, MREMAP_MAYMOVE)
                  : mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<char*>(p);
  size_ = want;
  return true;
}

void BigBlock::release() {
  if (data_) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

void BigBlock::swap(BigBlock& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
}

}  // namespace zsort
