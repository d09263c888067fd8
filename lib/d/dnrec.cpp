// dnrec: the number of records of a file: a hashed file's fixed slot count,
// otherwise counted from the file's size (a partial last record counts;
// the control record of a file with the reuse flag does not). Returns -1
// when the handle is not an open file, or with 1018 when the file's size
// cannot be read. dnrec_checked is the same for a file that dcheck has just
// passed.
#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"
#include "err/derror.h"

#include <cerrno>

int32_t dnrec(FileControlBlock* file) {
  if (dcheck(file, 0) == 0) return -1;
  return dnrec_checked(file);
}

int32_t dnrec_checked(FileControlBlock* file) {
  if (file->access_method == kHashed) return file->record_count;
  if (file->record_length == 0) return 0;
  int64_t size = dx::record_cache().size(file->data_handle);
  if (size < 0) {
    // Taken as empty, the file would get its next record written over
    // record 1.
    dseterr(derr::kIoError, file->name.c_str(), errno);
    return -1;
  }
  int64_t n = (size + file->record_length - 1) / file->record_length;
  if ((file->flags & kFlagReuse) != 0 && n > 0) --n;
  if (n > INT32_MAX - 1) n = INT32_MAX - 1;
  file->record_count = static_cast<int32_t>(n);
  return file->record_count;
}
