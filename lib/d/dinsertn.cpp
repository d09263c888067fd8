// dinsertn: adds count records, one from each of the caller's buffers
// (buffer i at buffers + i * stride, laid out as for dinsert), as dinsert
// would one after the other: the same record numbers, the same index
// entries in the same order, so the files come out byte for byte the same.
// Returns how many were added; fewer than count with the error of the one
// that failed recorded, the records before it added whole.
//
// Where the new records take the numbers after the last record (an
// indexed or sequential file without a chain of deleted records to take
// from, and not logged), they are written first, all with one write, and
// their index entries made after: a record is in the data file before an
// index names it, and a record whose entries cannot be made is cut off the
// file again, with the records after it. Everything else goes through
// dinsert one record at a time.
//
// A write of many records can be cut short (the process killed part-way
// through it) anywhere, in the middle of a record. So the file first grows
// to its new length in whole records of zeros (unused), the records are
// written as unused, then written again active: cut short anywhere, every
// new record is either unused or whole and active, and the file ends in a
// whole record.
//
// dappendn shares this writing (dinsertn_batch with entries false) and
// makes no index entries for the records it writes at the end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "d/d.h"
#include "d/dbatch.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxcache.h"
#include "err/derror.h"
#include "sys/sysfile.h"

namespace {

// One at a time through dinsert.
int32_t each(const uint8_t* buffers, size_t stride, int32_t count, FileControlBlock* f) {
  for (int32_t i = 0; i < count; ++i)
    if (dinsert(buffers + static_cast<size_t>(i) * stride, f) < 0) return i;
  return count;
}

// True when the next insert takes the number after the last record: no
// reuse, or a control record without a chain (status 0). A file without
// its control record yet, or with a chain, is not.
bool appends(FileControlBlock* f) {
  if ((f->flags & kFlagReuse) == 0 || f->data_offset + 4u > f->record_length) return true;
  if (dread(f, 0) == 0) {
    (void)derror();
    return false;
  }
  return f->record_buffer[0] != kStatusActive;
}

}  // namespace

int32_t dinsertn_batch(const uint8_t* buffers, size_t stride, int32_t count, FileControlBlock* file, bool entries) {
  if (count <= 0) return 0;
  if (dcheck(file, kNeedWrite) == 0) return 0;
  if ((file->access_method != kSequential && file->access_method != kIndexed) || file->log_flag != 0)
    return each(buffers, stride, count, file);
  int32_t done = 0;
  // A chain is taken from (or a missing control record made) one record at
  // a time, until the records go at the end.
  while (done < count && !appends(file)) {
    if (dinsert(buffers + static_cast<size_t>(done) * stride, file) < 0) return done;
    ++done;
  }
  const int32_t k = count - done;
  if (k == 0) return done;
  const uint8_t* from = buffers + static_cast<size_t>(done) * stride;
  const int32_t n0 = dnrec(file);
  if (n0 < 0) return done;
  if (n0 > INT32_MAX - 1 - k) return done + each(from, stride, k, file);  // file full on the way
  const int32_t p = dseek(file, n0 + 1, 0);
  if (p <= 0) return done + each(from, stride, k, file);
  const size_t len = file->record_length;
  const int64_t at = static_cast<int64_t>(p - 1) * static_cast<int64_t>(len);
  const int64_t old_size = dx::record_cache().size(file->data_handle);
  // The new records as they will stand in the file, kept across calls (the
  // library is used from one thread) so that a batch allocates nothing.
  static std::vector<uint8_t> image;
  image.resize(static_cast<size_t>(k) * len);
  uint8_t* rb = file->record_buffer.data();
  for (int32_t i = 0; i < k; ++i) {
    std::memset(rb, 0, len);
    dmove(file, const_cast<uint8_t*>(from + static_cast<size_t>(i) * stride), kIntoRecord);
    rb[0] = kStatusUnused;
    std::memcpy(image.data() + static_cast<size_t>(i) * len, rb, len);
  }
  const long want = static_cast<long>(image.size());
  auto write_image = [&] { return dx::record_cache().write(file->data_handle, image.data(), image.size(), at) == want; };
  bool written = old_size >= 0 && sys::file_truncate(file->data_handle, at + want) == 0 && write_image();
  if (written) {
    for (int32_t i = 0; i < k; ++i) image[static_cast<size_t>(i) * len] = kStatusActive;
    written = write_image();
  }
  if (!written) {
    // Put the file back as it was; one at a time, each record then fails
    // or not as it would have alone.
    if (old_size >= 0) (void)sys::file_truncate(file->data_handle, old_size);
    return done + each(from, stride, k, file);
  }
  for (int32_t i = 0; entries && i < k; ++i) {
    std::memcpy(rb, image.data() + static_cast<size_t>(i) * len, len);
    file->current_record = n0 + 1 + i;
    if (dixadd(file) == 0) {
      // This record and the ones after it have no entries: they go again.
      (void)sys::file_truncate(file->data_handle, at + static_cast<int64_t>(i) * static_cast<int64_t>(len));
      if (i > 0) {
        file->current_record = n0 + i;
        file->current_flag = 1;
      }
      return done + i;
    }
  }
  if (!entries) std::memcpy(rb, image.data() + static_cast<size_t>(k - 1) * len, len);
  file->current_record = n0 + k;
  file->current_flag = 1;
  return count;
}

int32_t dinsertn(const uint8_t* buffers, size_t stride, int32_t count, FileControlBlock* file) {
  return dinsertn_batch(buffers, stride, count, file, true);
}
