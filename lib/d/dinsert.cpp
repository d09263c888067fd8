// dinsert: adds a record from the caller's buffer and makes it current.
// Returns its record number, or -1 with the error recorded.
//
// Order of writes, so that no failure part-way loses or half-writes a
// record: (1) a slot taken from the reuse chain is unlinked in the control
// record; (2) the record's entries go into every index; (3) for a logged
// file, the after image goes to the transaction log; (4) the record is
// written. A failure at (2) removes the entries made so far and relinks
// the slot; a failure at (3) removes all the entries and relinks the slot,
// so the data file and its indexes are as they were; a failure at (4) puts
// back what the slot held (or cuts the file back to its old length),
// removes all the entries, relinks the slot and cuts the after image off
// the log again.
// Should an undo itself fail (the disk refusing every write), what remains
// is index entries for a record that is not active, which `zdb check`
// reports and `zdb reindex` repairs; a record is never lost.
#include <cstdint>
#include <cstring>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "dx/dxcache.h"
#include "err/derror.h"
#include "sys/sysfile.h"
#include "tl/tl.h"

namespace {

void clear(FileControlBlock* f) { std::memset(f->record_buffer.data(), 0, f->record_buffer.size()); }

// Writes a control record of zeros (no chain).
bool zero_control(FileControlBlock* f) {
  clear(f);
  return dwrite(f, 0) != 0;
}

// Chooses the number of a sequential or indexed file's new record. When a
// slot is taken from the chain, *old_control holds the control record as
// it was. Returns the number, or -1.
int32_t choose_sequential(FileControlBlock* f, std::vector<uint8_t>* old_control) {
  int32_t n = dnrec(f);
  if (n < 0) return -1;
  // The count stops short of the largest record number: a file that holds
  // that many records has no number left for one at its end (taking the
  // count as it is would write the record inside the file).
  if (n >= INT32_MAX - 1) {
    dseterr(derr::kFileFull);
    return -1;
  }
  n += 1;
  f->current_record = n;
  // Without room for a link at the data offset no chain can be kept.
  if ((f->flags & kFlagReuse) == 0 || f->data_offset + 4u > f->record_length) return n;
  if (dread(f, 0) == 0) {
    // Only a file without records may lack its control record; any other
    // failed read is reported, not taken as an empty chain.
    if (n > 1) return -1;
    return zero_control(f) ? n : -1;  // empty file: 1017 stays pending
  }
  if (f->record_buffer[0] != kStatusActive) return n;
  std::vector<uint8_t> control = f->record_buffer;
  int32_t h = dx::get32(f->record_buffer.data() + f->data_offset);
  if (h >= 1 && h <= f->record_count && dread(f, h) == 0) return -1;  // a failed read is not a damaged chain
  if (h >= 1 && h <= f->record_count && f->record_buffer[0] != kStatusActive) {
    // Record h holds the next link: it becomes the control record.
    f->record_buffer[0] = kStatusActive;
    if (dwrite(f, 0) == 0) return -1;
    *old_control = std::move(control);
    f->current_record = h;
    return h;
  }
  return zero_control(f) ? n : -1;  // a damaged chain is dropped
}

// Chooses the slot of a hashed file's new record by probing for its key.
int32_t choose_hashed(FileControlBlock* f, const uint8_t* buffer) {
  clear(f);
  dmove(f, const_cast<uint8_t*>(buffer), kIntoRecord);
  std::vector<uint8_t> probe = f->record_buffer;
  bool reuse = (f->flags & kFlagReuse) != 0;
  int32_t r = dloc(f, 0, kLocEqual);
  while (r != -1 && !(reuse && dlocdeleted() != -1)) {
    std::memcpy(f->record_buffer.data(), probe.data(), probe.size());
    r = dloc(f, 0, kLocNext);
  }
  if (f->current_record < 0 && f->record_count > 0) return -1;  // a probe's read failed: 1018 pending
  // With reuse, a deleted slot met on the way serves even when the run
  // then reached the probe limit: a file whose slots are all deleted
  // still takes new records. "file full" only when no slot was met. A slot
  // met as the run reached the limit does not serve: a find stops there
  // and would never find the record.
  const bool limit = f->probe_limit > 0 && f->probe_count >= f->probe_limit;
  if (reuse && dlocdeleted() != -1 && !(limit && f->current_record == dlocdeleted())) {
    (void)derror();
    f->current_record = dlocdeleted();
    return f->current_record;
  }
  if (f->probe_limit > 0 && f->probe_count >= f->probe_limit) {
    dseterr(derr::kFileFull);
    return -1;
  }
  int32_t n = reuse && dlocdeleted() != -1 ? dlocdeleted() : f->current_record;
  if (n < 1 || n > f->record_count) {
    dseterr(derr::kFileFull);
    return -1;
  }
  f->current_record = n;
  return n;
}

}  // namespace

int32_t dinsert(const uint8_t* buffer, FileControlBlock* file) {
  if (dcheck(file, kNeedWrite) == 0) return -1;
  std::vector<uint8_t> old_control;
  int32_t n;
  if (file->access_method == kSequential || file->access_method == kIndexed) {
    n = choose_sequential(file, &old_control);
  } else if (file->access_method == kHashed) {
    n = choose_hashed(file, buffer);
  } else {
    dseterr(derr::kBadRecordNumber);
    n = -1;
  }
  if (n < 0) return -1;
  auto relink = [&] {
    if (old_control.empty()) return;
    std::memcpy(file->record_buffer.data(), old_control.data(), old_control.size());
    (void)dwrite(file, 0);
  };
  // What slot n holds now, to put back should its write fail part-way.
  std::vector<uint8_t> prior;
  int64_t old_size = dx::record_cache().size(file->data_handle);
  if (dseek(file, n, 1) > 0 && dread(file, n) != 0) prior = file->record_buffer;
  auto unwrite = [&] {
    if (!prior.empty()) {
      std::memcpy(file->record_buffer.data(), prior.data(), prior.size());
      (void)dwrite(file, n);
    } else if (old_size >= 0) {
      (void)sys::file_truncate(file->data_handle, old_size);
    }
  };
  clear(file);
  dmove(file, const_cast<uint8_t*>(buffer), kIntoRecord);
  if (dixadd(file) == 0) {
    relink();
    return -1;
  }
  file->record_buffer[0] = kStatusActive;
  file->current_record = n;
  int64_t log_mark = -1;
  if (file->log_flag != 0) {
    log_mark = tlmark();
    if (log_mark < 0 || tlimage(file, kLogOpInsert, kLogAfterImage) == 0) {
      (void)dixdel(file);
      relink();
      return -1;
    }
  }
  // A copy of the new record, kept across calls (the library is used from
  // one thread) so that an insert allocates nothing.
  static std::vector<uint8_t> image;
  image.assign(file->record_buffer.begin(), file->record_buffer.end());
  if (dwrite(file, n) == 0) {
    unwrite();
    std::memcpy(file->record_buffer.data(), image.data(), image.size());
    (void)dixdel(file);
    relink();
    tlrewind(log_mark);
    file->current_record = n;
    return -1;
  }
  file->current_record = n;
  file->current_flag = 1;
  return n;
}
