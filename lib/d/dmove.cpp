// dmove: copies fields between the record buffer and the caller's buffer,
// by the field list (its runs of neighbouring fields), or the whole data
// part without one.
#include <cstring>

#include "d/d.h"
#include "d/dcopy.h"
#include "d/drec.h"

void dmove(FileControlBlock* file, uint8_t* buffer, int direction) {
  uint8_t* rb = file->record_buffer.data();
  size_t len = file->record_buffer.size();
  if (file->field_list) {
    for (const FieldMap& f : file->field_runs) {
      if (static_cast<size_t>(f.record_offset) + f.length > len) continue;
      if (direction == kIntoRecord)
        dcopy(rb + f.record_offset, buffer + f.buffer_offset, f.length);
      else
        dcopy(buffer + f.buffer_offset, rb + f.record_offset, f.length);
    }
    return;
  }
  if (file->data_offset >= len) return;
  size_t n = len - file->data_offset;
  if (direction == kIntoRecord)
    std::memcpy(rb + file->data_offset, buffer, n);
  else
    std::memcpy(buffer, rb + file->data_offset, n);
}
