// big_block: large blocks of memory straight from the system, given back
// to it as soon as a run is done with them and grown without copying.
#pragma once

#include <cstddef>

namespace zsort {

class BigBlock {
 public:
  BigBlock() = default;
  ~BigBlock() { release(); }
  BigBlock(const BigBlock&) = delete;
  BigBlock& operator=(const BigBlock&) = delete;
  BigBlock(BigBlock&& other) noexcept { swap(other); }
  BigBlock& operator=(BigBlock&& other) noexcept {
    release();
    swap(other);
    return *this;
  }

  // Makes the block at least bytes long, keeping its contents. False when
  // the memory is not there (the block is then as it was).
  bool resize(size_t bytes);
  void release();

  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void swap(BigBlock& other) noexcept;
  char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zsort
