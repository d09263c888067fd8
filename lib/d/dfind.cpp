// dfind: the first active record in record-number order. Returns its
// number, or -1 (1011 when there is none).
#include "d/d.h"
#include "d/drec.h"

int32_t dfind(uint8_t* buffer, FileControlBlock* file) {
  if (dcheck(file, kNeedRead) == 0) return -1;
  file->current_record = 1;
  file->current_flag = 0;
  return dfindn(buffer, file);
}
