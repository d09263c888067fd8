// dupdate: rewrites the current record from the caller's buffer; the
// primary key may not change. Returns the record number, or -1 with the
// error recorded.
//
// Order: the indexes are brought in step first, then the record is
// written; when the write fails the index entries are put back as they
// were, so indexes and data file keep agreeing.
#include <cstring>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "err/derror.h"

int32_t dupdate(const uint8_t* buffer, FileControlBlock* file) {
  if (dcheck(file, kNeedWrite) == 0) return -1;
  if (file->current_flag == 0) {
    dseterr(derr::kNoCurrentRecord);
    return -1;
  }
  int32_t r = file->current_record;
  if (dread(file, r) == 0) return -1;
  if (file->record_buffer[0] != kStatusActive) {
    dseterr(derr::kRecordNotActive, nullptr, r);
    return -1;
  }
  std::vector<uint8_t> old_rec = file->record_buffer;
  if (file->highest_index >= 0) {
    uint8_t before[dx::kBlockSize], after[dx::kBlockSize];
    int len = dkey(file, 0, before, kOutOfRecord);
    dmove(file, const_cast<uint8_t*>(buffer), kIntoRecord);
    dkey(file, 0, after, kOutOfRecord);
    if (std::memcmp(before, after, static_cast<size_t>(len)) != 0) {
      dseterr(derr::kKeyChange);
      return -1;
    }
  }
  std::memcpy(file->record_buffer.data(), old_rec.data(), old_rec.size());
  dmove(file, const_cast<uint8_t*>(buffer), kIntoRecord);
  std::vector<uint8_t> new_rec = file->record_buffer;
  if (dix_replace(file, old_rec.data(), new_rec.data()) == 0) return -1;
  std::memcpy(file->record_buffer.data(), new_rec.data(), new_rec.size());
  if (dwrite(file, r) == 0) {
    // A write cut short may have left half a record: put the old one back.
    std::memcpy(file->record_buffer.data(), old_rec.data(), old_rec.size());
    (void)dwrite(file, r);
    (void)dix_replace(file, new_rec.data(), old_rec.data());
    return -1;
  }
  return r;
}
