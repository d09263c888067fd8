// dixupd: brings every index in step with the caller's changes to the
// current record: for each index whose entry for the stored record differs
// from the entry for the record as the caller's buffer changes it, the old
// entry is replaced. Returns 1, or 0 with the error recorded (the indexes
// are then as they were).
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"

int dixupd(FileControlBlock* file, const uint8_t* buffer) {
  if (dread(file, file->current_record) == 0) return 0;
  std::vector<uint8_t> old_rec = file->record_buffer;
  dmove(file, const_cast<uint8_t*>(buffer), kIntoRecord);
  std::vector<uint8_t> new_rec = file->record_buffer;
  return dix_replace(file, old_rec.data(), new_rec.data());
}
