// dget: reads an active record by number into the caller's buffer and makes
// it current. Returns the record number, or -1 (1016 when the record is not
// active, 1017 or 1018 from the read).
#include <cstring>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"

int32_t dget(uint8_t* buffer, int32_t recno, FileControlBlock* file) {
  if (dcheck(file, kNeedRead) == 0) return -1;
  std::memset(file->record_buffer.data(), 0, file->record_buffer.size());
  file->current_flag = 0;
  if (dread(file, recno) == 0) return -1;
  if (file->record_buffer[0] != kStatusActive) {
    dseterr(derr::kRecordNotActive, nullptr, recno);
    return -1;
  }
  dmove(file, buffer, kOutOfRecord);
  file->current_flag = 1;
  file->current_record = recno;
  return recno;
}
