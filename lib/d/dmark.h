// dmark: what a find of an indexed file left behind, to tell later that
// nothing has happened to the file since. A find made again on a file that
// stands as a mark saw it, with the same caller's buffer, gives what it gave
// then: the same record number, the same bytes in the caller's buffer and
// the same current record and cursor. So a caller that looks up the same
// key again and again can keep what the first find gave.
//
// The file stands as it stood while no file was changed through either
// page cache (their changes: every write, every handle closed or
// truncated moves them) and the file's current record, current index and
// cursor are where they were. Without the caches, or for a file of another
// access method, nothing is ever told unchanged.
#pragma once

#include <cstdint>

struct FileControlBlock;

struct FileMark {
  const FileControlBlock* file = nullptr;  // nullptr: nothing marked
  uint64_t index_changes = 0;
  uint64_t record_changes = 0;
  uint64_t locate_generation = 0;
  int data_handle = -1;
  int index_handle = -1;
  int32_t current_record = 0;
  int32_t cursor_block = 0;
  int16_t cursor_position = 0;
  int16_t current_index = 0;
  int16_t current_flag = 0;
};

// Whether file stands as it did when mark was made; either way mark then
// records how it stands now (nothing, when it cannot be told).
bool dunchanged(FileControlBlock* file, FileMark* mark);
