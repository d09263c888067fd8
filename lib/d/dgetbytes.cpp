// dgetbytes: dget of a record whose bytes dreadset has read already: the
// same checks, result and state as dget, the record taken from those bytes
// while no file has been changed through the library since they were read,
// and read again otherwise.
#include <cstring>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"

int32_t dgetbytes(uint8_t* buffer, int32_t recno, FileControlBlock* file, const uint8_t* record, uint64_t stamp) {
  if (stamp == 0 || stamp != dx::record_cache().changes()) return dget(buffer, recno, file);
  if (dcheck(file, kNeedRead) == 0) return -1;
  std::memcpy(file->record_buffer.data(), record, file->record_buffer.size());
  return dgetheld(buffer, recno, file);
}
