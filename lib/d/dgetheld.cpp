// dgetheld: dget of the record that the record buffer holds already, as
// dread left it (dloc leaves there the record it found): the same checks,
// result and state as dget, without reading the record a second time.
#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"

int32_t dgetheld(uint8_t* buffer, int32_t recno, FileControlBlock* file) {
  file->current_flag = 0;
  if (file->record_buffer.empty() || file->record_buffer[0] != kStatusActive) {
    dseterr(derr::kRecordNotActive, nullptr, recno);
    return -1;
  }
  dmove(file, buffer, kOutOfRecord);
  file->current_flag = 1;
  file->current_record = recno;
  return recno;
}
