// dxnode: the layout of an index file, written once, and the only code that
// computes an offset inside one of its blocks. Private to lib/dx.
//
// DO NOT CHANGE any constant of this file: they are embedded in the index
// files on disk, which other programs of the same format read and write.
//
// An index file is an array of 512-byte blocks; block b starts at b * 512.
//
//   Block 0, the root table
//   | Offset   | Size | Description                                        |
//   |----------|------|----------------------------------------------------|
//   | 4 * i    | 4    | root block of index i (0..126), 0 when empty       |
//   | 508      | 4    | first block of the free block list, 0 when empty   |
//
//   Block 1: zeros, never used. The first node ever allocated is block 2.
//
//   Node block of an index with entries of E bytes (E = 4 + key length) and
//   capacity M (506 / (E + 4) rounded down to an even number, N = M / 2)
//   | Offset        | Size      | Description                                |
//   |---------------|-----------|--------------------------------------------|
//   | 0             | 2         | entry count n, signed, 0..M                |
//   | 2 + 4 * i     | 4         | child block p(i), i = 0..M; all 0 in a leaf |
//   | 6 + 4M + E*i  | E         | entry i, i = 0..M-1 (first n used)         |
//   | after them    | to 512    | unused                                     |
//   Child p(i) holds the entries between entry i-1 and entry i.
//
//   Entry: record number (4 bytes, signed), then the key parts' bytes.
//
//   Free block
//   | Offset | Size | Description                              |
//   |--------|------|------------------------------------------|
//   | 0      | 2    | -1                                       |
//   | 2      | 4    | next free block, 0 ends the list         |
//
// All numbers are little-endian.
//
// Invariants of a sound index file (the checker's messages quote them):
//   I1  every root table entry and free-list link is 0 or a block number
//       from 2 up to the last whole block of the file;
//   I2  a node's entry count lies between 0 and M; a root holds at least 1;
//   I3  a leaf's children p0..pn are all 0; an inner node's children p0..pn
//       are block numbers from 2 up to the last block of the file;
//   I4  entries rise strictly (key, then record number) within a node and
//       across the whole tree: every entry of child p(i) lies between entry
//       i-1 and entry i of its parent;
//   I5  every node but the root holds at least N entries;
//   I6  every leaf of a tree lies at the same depth, and no descent is
//       deeper than kMaxDepth;
//   I7  no block is reached twice: not within one tree, not by two trees,
//       not by a tree and the free list;
//   I8  every block of the free list has entry count -1, and the list ends
//       (no loop).
#pragma once

#include <cstdint>
#include <cstring>

namespace dx {

inline constexpr int kBlockSize = 512;        // bytes per block
inline constexpr int kRootSlots = 128;        // 32-bit entries of block 0
inline constexpr int kFreeListSlot = 127;     // root table entry of the free list
inline constexpr int kMaxIndexes = 127;       // indexes 0..126
inline constexpr int32_t kFirstNode = 2;      // blocks 0 and 1 are reserved
inline constexpr int kNodeSpace = 506;        // 512 - count word - p0
inline constexpr int16_t kFreeMark = -1;      // entry count of a free block
inline constexpr int kMaxParts = 8;           // key parts per index
// A tree whose non-root nodes hold at least one entry has a fan-out of at
// least two below the root, so a file of 2^31 blocks holds no tree deeper
// than 33 levels; a deeper descent can only be a loop in a damaged file.
inline constexpr int kMaxDepth = 34;

// Little-endian get and put, at any byte position.
inline int16_t get16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}
inline void put16(uint8_t* p, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}
inline void put32(uint8_t* p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

// Node capacity M for entries of esize bytes: an even number, 0 when an
// entry is too long for any node to hold two.
constexpr int node_capacity(int esize) { return (kNodeSpace / (esize + 4)) & ~1; }

// Root table.
constexpr int root_offset(int index) { return 4 * index; }

// Node fields.
constexpr int count_offset() { return 0; }
constexpr int child_offset(int i) { return 2 + 4 * i; }
constexpr int entry_offset(int m, int esize, int i) { return 6 + 4 * m + esize * i; }
constexpr int free_next_offset() { return 2; }

static_assert(entry_offset(node_capacity(8), 8, node_capacity(8)) <= kBlockSize);
static_assert(entry_offset(node_capacity(24), 24, node_capacity(24)) <= kBlockSize);
static_assert(node_capacity(24) == 18);

// A view of one node buffer for an index with entries of esize bytes and
// capacity m. It never owns the bytes.
struct Node {
  uint8_t* b;
  int m;
  int esize;

  int count() const { return get16(b + count_offset()); }
  void set_count(int n) { put16(b + count_offset(), static_cast<int16_t>(n)); }
  int32_t child(int i) const { return get32(b + child_offset(i)); }
  void set_child(int i, int32_t v) { put32(b + child_offset(i), v); }
  uint8_t* entry(int i) const { return b + entry_offset(m, esize, i); }
  void set_entry(int i, const uint8_t* e) { std::memmove(entry(i), e, esize); }
  bool leaf() const { return child(0) == 0; }
};

inline int32_t entry_recno(const uint8_t* e) { return get32(e); }

}  // namespace dx
