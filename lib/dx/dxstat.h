// dxstat: the figures of an open file's index file, for `zdb stat`: per
// index its depth, its blocks, its entries and how full its blocks are,
// and the blocks of the file and of its free list.
#pragma once

#include <cstdint>
#include <vector>

struct FileControlBlock;

namespace dx {

struct IndexStats {
  int index = 0;          // root-table slot: 0 the primary key, 1.. secondary
  int depth = 0;          // levels from the root to the leaves, 0 when empty
  int64_t blocks = 0;     // nodes of the tree
  int64_t entries = 0;
  int capacity = 0;       // entries a node holds at most (M)
  int entry_size = 0;     // bytes of an entry: 4 + the key's length
};

struct IndexFileStats {
  int64_t blocks = 0;       // whole blocks in the file, the two of the header included
  int64_t free_blocks = 0;  // on the free list
  std::vector<IndexStats> indexes;  // in dixlist order
};

}  // namespace dx

// Walks every index of the file's index file (none when it has no index
// file) and its free list into stats. Returns 1, or 0 with 1028 recorded
// when a tree or the free list is damaged (a node that does not check, a
// block reached twice, a descent too deep), 1018 when a block cannot be
// read. Reads only; the current index is kept.
int dxstat(FileControlBlock* file, dx::IndexFileStats* stats);
