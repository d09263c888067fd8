// d: open data files. A data file N comes with its dictionary N.d and, when
// it has indexes, its index file N.i. dopen reads the dictionary, opens the
// files and returns a FileControlBlock that every other d routine receives;
// dclose releases it. Operating-system files are shared between open data
// files through PhysicalFile entries with reference counts, so the same file
// opened twice under two forms of its path is one operating-system file.
//
// Ownership and lifetimes:
// - A FileControlBlock is owned by the library from dopen to dclose; it sits
//   in the list of open files (newest first) and owns everything it points to
//   except the PhysicalFile entries, which belong to the shared file table and
//   are released by dpclose. After dclose the pointer is dangling; passing it
//   again is caught (1008) because it is no longer in the open-file list
//   (as long as no later dopen has been given the same address).
// - Failing routines return nullptr, 0 or -1 and record the error (derror.h).
// - The byte and text helpers at the end work on caller-owned memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dt/dt.h"

// Bits of FileControlBlock::access_mode, set by the first mode character.
inline constexpr uint8_t kAccessRead = 1;    // r
inline constexpr uint8_t kAccessWrite = 2;   // w: the data file was created by this open
inline constexpr uint8_t kAccessUpdate = 4;  // u
inline constexpr uint8_t kAccessAppend = 8;  // a

// Requirements for dcheck.
inline constexpr int kNeedRead = 1;      // opened with r or u
inline constexpr int kNeedWrite = 2;     // opened with w, u or a
inline constexpr int kNeedIndexed = 16;  // the file has an index file

// Share modes of a PhysicalFile.
inline constexpr int kShareRead = 0;   // opened read-only
inline constexpr int kShareWrite = 2;  // opened read-write

// Index files are made of blocks of this many bytes; a node buffer holds one.
// DO NOT CHANGE: embedded in the index file format.
inline constexpr int kIndexBlockSize = 512;
// A new, empty index file: blocks 0 (root table) and 1 (unused), all zero.
inline constexpr int kEmptyIndexBytes = 2 * kIndexBlockSize;

// Longest canonical path kept in a PhysicalFile.
inline constexpr size_t kCanonicalPathMax = 79;

// One key part, from the dictionary entry of the field.
struct KeyPart {
  uint16_t length = 0;         // bytes of the whole part
  uint16_t offset = 0;         // from the record's data offset
  uint16_t type = 0;           // FieldType
  uint16_t element_count = 0;
  uint16_t element_size = 0;
};

// One distinct operating-system file in use (data or index file).
struct PhysicalFile {
  int handle = -1;
  std::string canonical_path;  // absolute, normalized; at most 79 characters
  int16_t share_mode = kShareRead;  // kShareRead or kShareWrite: how it was opened
  int16_t ref_count = 0;
  PhysicalFile* next = nullptr;
};

// One entry of a field list: where one field travels between the record and
// the caller's buffer.
struct FieldMap {
  uint16_t length = 0;         // bytes to move
  uint16_t record_offset = 0;  // in the record: field offset + data offset
  uint32_t buffer_offset = 0;  // in the caller's buffer (wider than a word:
                               // long field lists pass 64 KB)
  uint16_t type = 0;           // FieldType
};

// One open data file. Fields in the order of the format description.
// The node above the leaf an index cursor came to by a walk down the tree,
// and the leaf's child number in it, noted while the index cache had the
// generation kept (see dx::Cursor).
struct CursorParent {
  int32_t leaf = 0;  // 0: nothing kept
  int32_t block = 0;
  int16_t child = -1;
  int16_t index = -1;  // the index walked and its file handle
  int handle = -1;
  uint64_t generation = 0;
};

struct FileControlBlock {
  std::string name;                 // the path given to dopen
  int data_handle = -1;             // refreshed from data_file_entry by dcheck
  uint16_t record_length = 0;       // from the dictionary
  uint16_t data_offset = 0;         // from the dictionary
  int32_t record_count = 0;         // from the dictionary; recounted for
                                    // sequential and indexed files
  std::unique_ptr<Dictionary> dictionary;  // read at open
  std::optional<std::vector<FieldMap>> field_list;  // set by dblist; none:
                                    // the caller's buffer is the data part
  std::vector<FieldMap> field_runs;  // what dmove copies for the field list:
                                    // its fields that lie in the record, each
                                    // joined to the one before when they are
                                    // neighbours in both buffers
  std::vector<uint8_t> record_buffer;  // record_length bytes
  std::vector<uint8_t> key_buffer;  // as long as the longest index entry
  uint8_t access_mode = 0;          // kAccess... bits
  int16_t current_flag = 0;         // 1 while current_record is a record the
                                    // caller read or wrote
  int32_t current_record = 1;       // -1 after a failed find or check
  int32_t probe_increment = 0;      // hashed files
  int32_t probe_count = 0;          // hashed files
  int32_t probe_limit = 0;          // hashed: record count / 2 + 1; else 0
  uint16_t flags = 0;               // dictionary header flags (kFlagReuse)
  uint16_t access_method = 0;       // AccessMethod
  uint16_t hash_function = 0;
  uint16_t probe_method = 0;
  int16_t highest_index = -1;
  std::vector<std::vector<KeyPart>> key_lists;  // one per index 0..highest,
                                    // 1 to 8 parts each, no end mark
  int index_handle = -1;            // refreshed from index_file_entry by dcheck
  int16_t current_index = -1;       // -1 when none
  uint16_t node_capacity = 0;       // entries per node of the current index
  uint16_t entry_size = 0;          // 4 + key length of the current index
  int32_t cursor_block = 0;         // block the index cursor stands in
  std::vector<uint8_t> node_buffer; // kIndexBlockSize bytes when indexed: the
                                    // cursor's entry, at its place in the node
  int16_t cursor_position = -1;     // entry position in that node, -1 none
  // The node above the leaf the cursor came to by a walk down the tree,
  // so that the step past the leaf's last entry need not search from the
  // root while the index cache holds the same bytes.
  CursorParent cursor_parent;
  const std::vector<KeyPart>* current_key_parts = nullptr;  // into key_lists
  // The last search of an index (dxloc) and what it met, to answer the
  // same search again, or one within the same leaf, without walking the
  // tree while the index cache holds the same bytes (its generation is
  // unchanged).
  uint64_t locate_generation = 0;   // 0: nothing kept
  int locate_handle = -1;           // index file handle searched
  int16_t locate_index = -1;        // index searched
  uint16_t locate_esize = 0;        // its entry size and node capacity
  uint16_t locate_capacity = 0;
  int32_t locate_answer = -1;       // record number it gave
  int32_t locate_block = 0;         // the cursor it set (block 0: none)
  int16_t locate_position = -1;
  int32_t locate_leaf = 0;          // the leaf the walk ended in (0: none)
  uint8_t locate_walks = 0;         // searches in a row that walked the tree
  uint8_t locate_rest = 0;          // counts searches while they walk on
  std::vector<uint8_t> locate_entries;  // the entry searched for, the entry
                                    // at the cursor, the leaf's first and
                                    // last entries
  FileControlBlock* next = nullptr; // next open file
  PhysicalFile* data_file_entry = nullptr;
  PhysicalFile* index_file_entry = nullptr;  // nullptr without an index file
  uint8_t log_flag = 0;             // changes are logged; set only by dlopen
  std::string database_name;        // only when opened by logical name
  std::string logical_name;         // only when opened by logical name
  uint32_t log_identity = 0;        // tells this file's log records apart
                                    // from other files' in this run; 0
                                    // until its first log record
};

// True when the file has an index file: access method indexed, or at least
// one secondary index.
bool dhasindex(const FileControlBlock* file);

// Opens the data file at path. Mode's first character: r read, u update,
// a append, w write (the data file is created anew, empty). Returns the open
// file, or nullptr with an error recorded; a failed open releases every
// handle and byte it took.
FileControlBlock* dopen(const char* path, const char* mode);

// Closes an open file and frees it. Returns 1, or -1 (1008) when the handle
// is not an open file, or -1 with 1018 when changes kept in the library's
// caches could not be written out or a close failed (the file is closed
// and freed all the same: the failure is reported, never taken as success).
int dclose(FileControlBlock* file);

// Sets the field list from names (ended by nullptr; a name may carry a
// subscript). Returns the size of the caller's buffer it implies, or -1.
int32_t dblist(const char* const* names, FileControlBlock* file);

// Selects the index used by the index-order finds. Returns the index's entry
// size, or -1 (1025, 1026, 1027, 1008). After 1025 or 1026 no index is
// current (current_index -1, no key parts).
int dseti(int index, FileControlBlock* file);

// Makes index `index` current (no checks); returns its entry size.
int dsetix(FileControlBlock* file, int index);

// Checks that file is open and meets requirements (kNeed... bits); refreshes
// its handles. Returns 1, or 0 with 1008, 1010, 1013 or 1027 recorded, and
// then leaves the current record number at -1.
int dcheck(FileControlBlock* file, int requirements);

// Size of one element of a field type; 0 for an unknown code.
int dsizeof(int type);

// Offset at which a field of that type starts in a caller's buffer when the
// previous field ends at offset.
int32_t dalign(int32_t offset, int type, int element_size);

// offset rounded up to even when alignment is above 1, else unchanged.
int32_t align(int32_t offset, int alignment);

// Shared operating-system files. dpopen returns the entry for path (a new one
// with reference count 1, or an existing one with its count raised), or
// nullptr with 1002 (also when write access is asked of a file opened
// read-only, detail -1). dpclose lowers the count of the entry with that
// handle and closes it at 0; returns the handle, or -1 when none has it; a
// close that fails records 1018 and sets *close_failed when given.
PhysicalFile* dpopen(const char* path, int share);
int dpclose(int handle, bool* close_failed = nullptr);

// The canonical form of path (absolute, ".", ".." and repeated "/" resolved,
// symbolic links kept) into out; false when it cannot be formed or is longer
// than kCanonicalPathMax.
bool dcanon(const char* path, std::string& out);

// Opens the index file of file (its name + ".i") for mode: a missing index
// file is made anew (mode w always makes it anew). Sets index_file_entry,
// index_handle, the node buffer and an empty cursor. Returns the handle, or
// -1 with an error recorded (1002, 1004, 1021, 1024).
int dopenix(FileControlBlock* file, const char* mode);

// Writes a new empty index file (kEmptyIndexBytes zero bytes) at
// index_path. Returns 1, or 0 with 1004 or 1021 recorded.
int dmakeix(const char* index_path);

// Locks. dlockf takes an advisory write lock on the whole data file without
// waiting: 1 when granted, 0 with 1045 when another process holds a lock on
// it (or the lock call fails). dunlockf releases it and returns 1.
// dlockr locks (lock 1) or unlocks (lock 0) the region of the index file at
// offset of length bytes (0: to the end); it is always granted and
// returns 0 (-1 would mean busy).
int dlockf(FileControlBlock* file);
int dunlockf(FileControlBlock* file);
int dlockr(FileControlBlock* file, int lock, int64_t offset, long length);

// Byte and text helpers, also used by the report layer for char fields.
// strbcpy: copies text into an n-byte field, cut at n, blank-filled, no
//   terminator.
// strzcpy: copies at most n bytes of field, stopping at a zero byte, then
//   terminates and turns trailing blanks into zero bytes; dst holds n + 1.
// movb: copies n bytes front to back. clrb: sets n bytes to zero.
void strbcpy(char* dst, const char* text, size_t n);
void strzcpy(char* dst, const char* field, size_t n);
void movb(void* dst, const void* src, size_t n);
void clrb(void* area, size_t n);
