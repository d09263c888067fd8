// dx: index files. All indexes of a data file live in its index file N.i,
// each a B-tree of 512-byte blocks whose entries are a record number (4
// bytes) followed by the record's key parts; entries are ordered by key and,
// among equal keys, by record number.
//
// The dx routines work on the file's current index (dsetix); the dix
// routines keep every index of the file in step with one record.
//
// Buffers: an entry is entry_size bytes of the current index, owned by the
// caller. The index cursor (cursor_block, cursor_position, node_buffer of
// the file control block) is set by dxloc and dxfirst and moved by dxnext;
// it survives changes to the tree made in between.
//
// Failures return 0 (or -1 where a record number is returned) with the
// error recorded: 1028 when the index is damaged or an entry to insert is
// already there (to delete is missing) in dix*, 1018 for a failed read or
// write of a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct FileControlBlock;

// Reads (write 0) or writes (write 1) block `block` of the index file.
// Returns 1, or 0 with the error recorded.
int dxio(FileControlBlock* file, int32_t block, uint8_t* buf, int write);

// Inserts an entry into the current index: 1, -1 when the identical entry
// is already there, 0 on failure.
int dxinsert(FileControlBlock* file, const uint8_t* entry);

// Removes an entry from the current index: 1, -2 when it is not there, 0 on
// failure.
int dxdelete(FileControlBlock* file, const uint8_t* entry);

// Record number of the first entry of the current index not less than
// entry, or -1 (none, or an error pending). Sets the cursor there.
int32_t dxloc(FileControlBlock* file, const uint8_t* entry);

// Puts the cursor before the first entry of the current index. 1, or 0.
int dxfirst(FileControlBlock* file);

// Moves the cursor to the next entry; its record number, or -1 at the end
// (or with an error pending).
int32_t dxnext(FileControlBlock* file);
// The same step, and into *ahead_recno what dxpeek(file, ahead) gives after
// it, read from the block the step read (-1 at the end).
int32_t dxnext(FileControlBlock* file, int ahead, int32_t* ahead_recno);

// The record number of the entry `ahead` places after the cursor when it
// lies in the cursor's block as the cache holds it, else -1. Reads nothing
// from the file; a hint for read-ahead only.
int32_t dxpeek(const FileControlBlock* file, int ahead);

// Compares two entries of the current index by its key parts, then, when
// with_recno is set, by record number. Negative, 0 or positive.
int dxkeycmp(FileControlBlock* file, const uint8_t* a, const uint8_t* b, int with_recno);

// Compares two char fields of length bytes; trailing blanks and zero bytes
// are alike.
int strbcmp(const char* a, const char* b, int length);

// The entry of index `index` for the record in the record buffer, with
// record number recno, into entry (as long as that index's entry). Makes
// the index current and returns the entry size.
int dix(FileControlBlock* file, int index, int32_t recno, uint8_t* entry);

// Insert or remove the current record's entries in every index of the
// index file; dixupd replaces the entries whose key the caller's buffer
// changes. 1, or 0 with the error recorded (1028 when an entry is already
// there or missing). Each restores the index that was current before.
int dixadd(FileControlBlock* file);
int dixdel(FileControlBlock* file);
int dixupd(FileControlBlock* file, const uint8_t* buffer);

// The indexes of the index file, in the order dix* walks them (index 0
// first for the indexed method, then 1..highest); returns how many.
int dixlist(const FileControlBlock* file, int* out);

// Replaces the current record's entries as old_rec gives them by those of
// new_rec (both whole records) wherever they differ. 1, or 0 with the error
// recorded and every index as it was. The record buffer holds new_rec after.
int dix_replace(FileControlBlock* file, const uint8_t* old_rec, const uint8_t* new_rec);

// Rebuilds the index file from the data file: empties it, then builds
// every index from the entries of the active records, sorted and written
// bottom-up. Returns 1, or 0 with the error recorded. The current record,
// flag and index are kept. progress, when given, is told now and then how
// many of the file's records have been seen. memory bounds the bytes the
// sort holds (0: the default of 64 MiB); beyond it the sort uses a
// temporary file. stop, when given, is asked now and then; once it says
// true the rebuild gives up and returns 0 with no error recorded (the
// index file is then unfinished: the caller makes it again or drops it).
int dxrebuild(FileControlBlock* file, const std::function<void(int32_t done, int32_t count)>& progress = {},
              size_t memory = 0, const std::function<bool()>& stop = {});
