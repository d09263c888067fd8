// dxbottom: writes one B-tree from its entries given in order, bottom-up:
// the leaves and the levels above them come out as full as the format
// allows (every node of a level holds M entries but the last two, which
// share the rest so that each holds at least N = M / 2), and every node is
// written once, in the order it is completed, as the next block of the
// file. Private to lib/dx.
#pragma once

#include <cstdint>
#include <vector>

namespace dx {

class BottomUpWriter {
 public:
  // fd: the index file; esize, m: the index's entry size and node capacity
  // (m >= 2); total: how many entries add() will be given; first_block: the
  // block the first node goes to (the file's end, in blocks).
  BottomUpWriter(int fd, int esize, int m, int64_t total, int32_t first_block);

  // Adds the next entry (each greater than the one before). False with
  // error() set when a write failed.
  bool add(const uint8_t* entry);
  // Writes what is left; *root is the root block (0 for no entries) and
  // *next_block the first block after the tree. False with error() set.
  bool finish(int32_t* root, int32_t* next_block);

  int error() const { return err_; }  // errno of the failure, 0 when none

  // The node sizes of each level, leaves first, that `total` entries make:
  // for the tests and the planner alike.
  struct Level {
    int64_t nodes = 0;
    int last_two[2] = {0, 0};  // sizes of the last two nodes (one: [1])
  };
  static std::vector<Level> plan(int m, int64_t total);

 private:
  struct Open {
    std::vector<uint8_t> node;
    int n = 0;
    int64_t index = 0;  // node number within the level
  };
  int planned(int level, int64_t index) const;
  bool flush(int level, int32_t* block);
  bool write_out();

  int fd_, esize_, m_;
  std::vector<Level> levels_;
  std::vector<Open> open_;
  int32_t next_block_;
  int32_t buffer_first_;     // block of out_[0]
  std::vector<uint8_t> out_;  // completed blocks not yet written
  int err_ = 0;
  int64_t added_ = 0, total_;
};

}  // namespace dx
