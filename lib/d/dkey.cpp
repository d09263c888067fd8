// dkey: copies the key parts of one index (at most 8) between the record
// buffer and a packed key buffer. Returns the key length.
#include <cstring>

#include "d/d.h"
#include "d/dcopy.h"
#include "d/drec.h"

int dkey(FileControlBlock* file, int index, uint8_t* buffer, int direction) {
  if (index < 0 || static_cast<size_t>(index) >= file->key_lists.size()) return 0;
  uint8_t* rb = file->record_buffer.data();
  size_t len = file->record_buffer.size();
  int at = 0;
  int parts = 0;
  for (const KeyPart& p : file->key_lists[index]) {
    if (++parts > 8) break;
    size_t from = static_cast<size_t>(file->data_offset) + p.offset;
    if (from + p.length <= len) {
      if (direction == kIntoRecord)
        dcopy(rb + from, buffer + at, p.length);
      else
        dcopy(buffer + at, rb + from, p.length);
    }
    at += p.length;
  }
  return at;
}
