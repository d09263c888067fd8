// dreadcurrent: the first step of a change of the current record (dupdate,
// ddelete): the file must be open for writing and have a current record,
// which is read into the record buffer and must be active. Returns its
// number, or -1 with the error recorded (1014 with no current record, 1016
// when it is not active, or the check's or the read's error).
#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"

int32_t dreadcurrent(FileControlBlock* file) {
  if (dcheck(file, kNeedWrite) == 0) return -1;
  if (file->current_flag == 0) {
    dseterr(derr::kNoCurrentRecord);
    return -1;
  }
  const int32_t r = file->current_record;
  if (dread(file, r) == 0) return -1;
  if (file->record_buffer[0] != kStatusActive) {
    dseterr(derr::kRecordNotActive, nullptr, r);
    return -1;
  }
  return r;
}
