// dix: the entry of one index for the record in the record buffer: the
// record number, then each key part's bytes in order. Makes that index
// current and returns its entry size, or -1 (1028) when a key part lies
// outside the record.
#include <cstring>

#include "d/d.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "err/derror.h"

int dix(FileControlBlock* file, int index, int32_t recno, uint8_t* entry) {
  int size = dsetix(file, index);
  if (size < 4 || file->current_key_parts == nullptr) {
    dseterr(derr::kIndexInconsistent, file->name.c_str(), index);
    return -1;
  }
  dx::put32(entry, recno);
  size_t at = 4;
  for (const KeyPart& p : *file->current_key_parts) {
    size_t from = static_cast<size_t>(file->data_offset) + p.offset;
    if (from + p.length > file->record_buffer.size()) {
      dseterr(derr::kIndexInconsistent, file->name.c_str(), index);
      return -1;
    }
    std::memcpy(entry + at, file->record_buffer.data() + from, p.length);
    at += p.length;
  }
  return size;
}
