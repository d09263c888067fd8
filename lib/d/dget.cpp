// dget: reads an active record by number into the caller's buffer and makes
// it current. Returns the record number, or -1 (1016 when the record is not
// active, 1017 or 1018 from the read). dget_checked is the same for a file
// that dcheck has just passed for reading.
#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"

int32_t dget(uint8_t* buffer, int32_t recno, FileControlBlock* file) {
  if (dcheck(file, kNeedRead) == 0) return -1;
  return dget_checked(buffer, recno, file);
}

int32_t dget_checked(uint8_t* buffer, int32_t recno, FileControlBlock* file) {
  file->current_flag = 0;
  // dread fills the record buffer whole, or clears it when it fails.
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
