// dxtree: the B-tree engine's private interface. A Tree is a view of one
// index of one open index file: its handle, its root-table slot, its key
// parts and entry geometry, and where its cursor lives. The public routines
// (dxinsert, dxloc, ...) build a Tree from the file control block and call
// the engine below; the tests build one by hand.
#pragma once

#include <cstdint>

#include "dx/dxnode.h"

struct KeyPart;
struct CursorParent;

namespace dx {

// One key part as the comparison needs it (lengths and offsets in bytes).
struct Part {
  int16_t length = 0;
  int16_t offset = 0;   // from the record's data offset
  int16_t type = 0;
  int16_t count = 1;    // elements
  int16_t size = 0;     // bytes per element
};

// The index cursor: its block number (0: none), a position in it (-1:
// before the first entry) and a node buffer that holds, at its place in the
// node's layout, the entry at that position as it was when the cursor came
// there (the rest of the buffer is not kept up to date), so that a step can
// tell whether the block changed under the cursor.
struct Cursor {
  int32_t* block;
  int16_t* pos;
  uint8_t* node;        // kBlockSize bytes
  // Where a walk down the tree that brought the cursor to a leaf notes the
  // node above the leaf (CursorParent, d.h); nullptr: nowhere, and the
  // step past a leaf's last entry searches from the root.
  CursorParent* parent = nullptr;
};

struct Tree {
  int fd = -1;          // index file handle
  int index = 0;        // root-table slot
  Part parts[kMaxParts];
  int nparts = 0;
  int esize = 4;        // 4 + key length
  int m = 0;            // node capacity
  const char* name = "";  // data file name, for messages
  Cursor cur{};
};

// Results of the engine besides 1 (done) and 0 (failed, error recorded).
inline constexpr int kDuplicate = -1;  // insert: the identical entry is there
inline constexpr int kMissing = -2;    // delete: the entry is not there

// Block I/O through the block cache, with every number checked. All return
// 1, or 0 with an error recorded (1028 for damage, 1018 for i/o).
int64_t file_blocks(const Tree& t);                  // whole blocks in the file
int read_node(const Tree& t, int32_t block, uint8_t* buf);  // checks I2, I3
int read_raw(const Tree& t, int32_t block, uint8_t* buf);   // no node checks
// Whether a node's count and children pass the checks of read_node, for a
// file of that many blocks (unused for a leaf); records nothing.
bool node_sound(const Tree& t, int32_t block, const uint8_t* buf, int64_t blocks);
// A checked node in place in the cache, valid until the next block access;
// nullptr with the error recorded.
const uint8_t* peek_node(const Tree& t, int32_t block);
// After a change in place that keeps the checked node sound (an entry
// placed in a leaf with room), the node counts as checked again.
void still_checked(const Tree& t, int32_t block);
// The same for a walk that read the file's size (file_blocks) once for
// all its steps: nothing in between changes the file.
const uint8_t* peek_node(const Tree& t, int32_t block, int64_t blocks);
int write_block(const Tree& t, int32_t block, const uint8_t* buf);
int read_slot(const Tree& t, int slot, int32_t* value);     // checks I1
int write_slot(const Tree& t, int slot, int32_t value);
int alloc_block(const Tree& t, int32_t* block);
int free_block(const Tree& t, int32_t block);

// Error recording for the engine.
int damaged(const Tree& t);             // 1028 for this index; returns 0
int io_failed(const Tree& t, int err);  // 1018 with the system error; returns 0

// Compare two entries of this index; with_recno adds the record numbers as
// the last criterion.
int compare(const Tree& t, const uint8_t* a, const uint8_t* b, bool with_recno);
// The same order with the key parts as the file control block holds them
// (the first kMaxParts, as a Tree takes them), without making a Tree.
int compare_parts(const KeyPart* parts, int nparts, const uint8_t* a, const uint8_t* b, bool with_recno);

// Binary search of a node for entry x: *r becomes the number of entries
// smaller than x; returns true when x is entry *r.
bool search_node(const Tree& t, const Node& n, const uint8_t* x, int* r);

// The engine proper.
int tree_insert(const Tree& t, const uint8_t* x);  // 1, kDuplicate or 0
int tree_delete(const Tree& t, const uint8_t* x);  // 1, kMissing or 0
// What a walk of tree_locate met besides its answer: whether it set the
// cursor (not when every entry is less than x), and the leaf it ended in
// (block 0: none, the walk stopping at an entry equal to x in an inner
// node or on an empty tree) with that leaf's checked bytes, valid until
// the next access to the block cache.
struct Walked {
  bool moved = false;
  int32_t leaf = 0;
  const uint8_t* leaf_node = nullptr;
};

// First entry not less than x (greater than x when strict); sets the
// cursor. Returns its record number, -1 when none; -1 with an error pending
// (and *failed set) when the file is damaged. *walked, when given, tells
// what the walk met.
int32_t tree_locate(const Tree& t, const uint8_t* x, bool strict, bool* failed, Walked* walked = nullptr);
int tree_first(const Tree& t);                     // 1 or 0
int32_t tree_next(const Tree& t, bool* failed);    // record number or -1

}  // namespace dx
