// dupdate: rewrites the current record from the caller's buffer; the
// primary key may not change. Returns the record number, or -1 with the
// error recorded.
//
// Order: a logged file's before image goes to the transaction log, the
// key is checked (a changed primary key fails with 1015, the before image
// staying in the log), the after image is logged, the indexes are brought
// in step, then the record is written. A failed log write fails the update
// before anything in the data file or its indexes has changed. When the
// index update or the write fails the index entries are put back as they
// were, so indexes and data file keep agreeing, and the two images are cut
// off the log again.
#include <cstring>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "err/derror.h"
#include "tl/tl.h"

int32_t dupdate(const uint8_t* buffer, FileControlBlock* file) {
  const int32_t r = dreadcurrent(file);
  if (r < 0) return -1;
  std::vector<uint8_t> old_rec = file->record_buffer;
  const bool logged = file->log_flag != 0;
  const int64_t log_mark = logged ? tlmark() : -1;
  if (logged && (log_mark < 0 || tlimage(file, kLogOpUpdate, kLogBeforeImage) == 0)) return -1;
  if (file->highest_index >= 0) {
    size_t klen = 0;
    for (const KeyPart& p : file->key_lists[0]) klen += p.length;
    std::vector<uint8_t> before(klen + 1), after(klen + 1);
    int len = dkey(file, 0, before.data(), kOutOfRecord);
    dmove(file, const_cast<uint8_t*>(buffer), kIntoRecord);
    dkey(file, 0, after.data(), kOutOfRecord);
    if (std::memcmp(before.data(), after.data(), static_cast<size_t>(len)) != 0) {
      dseterr(derr::kKeyChange);
      return -1;
    }
  }
  std::memcpy(file->record_buffer.data(), old_rec.data(), old_rec.size());
  dmove(file, const_cast<uint8_t*>(buffer), kIntoRecord);
  std::vector<uint8_t> new_rec = file->record_buffer;
  if (logged && tlimage(file, kLogOpUpdate, kLogAfterImage) == 0) return -1;
  if (dix_replace(file, old_rec.data(), new_rec.data()) == 0) {
    tlrewind(log_mark);
    return -1;
  }
  std::memcpy(file->record_buffer.data(), new_rec.data(), new_rec.size());
  if (dwrite(file, r) == 0) {
    // A write cut short may have left half a record: put the old one back.
    std::memcpy(file->record_buffer.data(), old_rec.data(), old_rec.size());
    (void)dwrite(file, r);
    (void)dix_replace(file, new_rec.data(), old_rec.data());
    tlrewind(log_mark);
    return -1;
  }
  return r;
}
