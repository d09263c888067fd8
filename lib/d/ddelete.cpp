// ddelete: deletes the current record. Returns the record number (for a
// hashed file with linear probing, the slot where the tidying of its probe
// run stopped), or -1 with the error recorded. The current-record flag is
// cleared.
//
// Order: a logged file's before image goes to the transaction log (a
// failed log write fails the delete with nothing changed), the index
// entries go next, then the record is marked deleted
// (and, with the reuse flag, linked into the chain of deleted records
// through the control record). Should marking the record fail, its index
// entries are put back, so the record stays whole and findable, and the
// before image is cut off the log again.
#include <cstring>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "err/derror.h"
#include "tl/tl.h"

namespace {

void clear(FileControlBlock* f) { std::memset(f->record_buffer.data(), 0, f->record_buffer.size()); }

// Puts the record back as it was, with its index entries.
void restore(FileControlBlock* f, int32_t r, const std::vector<uint8_t>& image) {
  std::memcpy(f->record_buffer.data(), image.data(), image.size());
  (void)dwrite(f, r);
  std::memcpy(f->record_buffer.data(), image.data(), image.size());
  (void)dixadd(f);
}

// Marks slots of a linear probe run unused again when the slot after the
// deleted one is unused, walking back over deleted slots.
int32_t tidy_probe_run(FileControlBlock* f, int32_t r) {
  int32_t n = f->record_count;
  int32_t s = r + 1 > n ? 1 : r + 1;
  f->current_flag = 0;
  if (dread(f, s) == 0) {
    (void)derror();
    return s - 1;
  }
  if (f->record_buffer[0] != kStatusUnused) return s;
  int32_t k = r;
  for (int32_t steps = 0; steps < n; ++steps) {
    if (dread(f, k) == 0 || f->record_buffer[0] != kStatusDeleted) return k;
    clear(f);
    if (dwrite(f, k) == 0) {
      // Tidying is only a saving: a slot left deleted is still sound.
      (void)derror();
      return k;
    }
    k = k - 1 < 1 ? n : k - 1;
  }
  return k;
}

}  // namespace

int32_t ddelete(FileControlBlock* file) {
  const int32_t r = dreadcurrent(file);
  if (r < 0) return -1;
  std::vector<uint8_t> image = file->record_buffer;
  const int64_t log_mark = file->log_flag != 0 ? tlmark() : -1;
  if (file->log_flag != 0 && (log_mark < 0 || tlimage(file, kLogOpDelete, kLogBeforeImage) == 0)) return -1;
  // Undoes the delete: the record and its index entries as they were, and
  // its before image out of the log.
  auto undo = [&] {
    restore(file, r, image);
    tlrewind(log_mark);
  };
  if (dixdel(file) == 0) {
    tlrewind(log_mark);
    return -1;
  }
  clear(file);
  bool chain = (file->flags & kFlagReuse) != 0 && file->data_offset + 4u <= file->record_length &&
               (file->access_method == kSequential || file->access_method == kIndexed);
  if (chain) {
    if (dread(file, 0) == 0) {
      undo();
      return -1;
    }
    file->record_buffer[0] = kStatusDeleted;
    if (dwrite(file, r) == 0) {
      undo();
      return -1;
    }
    clear(file);
    dx::put32(file->record_buffer.data() + file->data_offset, r);
    file->record_buffer[0] = kStatusActive;
    if (dwrite(file, 0) == 0) {
      undo();
      return -1;
    }
  } else {
    file->record_buffer[0] = kStatusDeleted;
    if (dwrite(file, r) == 0) {
      undo();
      return -1;
    }
  }
  if (file->access_method == kHashed && file->probe_method == kProbeLinear)
    return tidy_probe_run(file, r);
  file->current_flag = 0;
  return r;
}
