// dlockf: locks an open data file for modification: an advisory lock on the
// whole data file, taken without waiting. Returns 1 when granted, or 0 with
// 1045 (the system reason in the detail) when another holder has the file
// locked or the lock cannot be taken; 1008 when the handle is not open.
// While a file opened for reading is locked, no other writer can change
// it, so its data and index files are read through maps (dx/dxmap.h).
#include "d/d.h"
#include "dx/dxmap.h"
#include "err/derror.h"
#include "sys/sysfile.h"

#include <cerrno>

int dlockf(FileControlBlock* file) {
  if (dcheck(file, 0) == 0) return 0;
  // A file shared read-only can only carry a read lock, which still keeps
  // every other writer out.
  sys::FileLock kind = file->data_file_entry->share_mode == kShareWrite ? sys::FileLock::Write
                                                                         : sys::FileLock::Read;
  if (sys::file_lock(file->data_handle, kind) != 0) {
    dseterr(derr::kLockFailed, file->name.c_str(), errno);
    return 0;
  }
  if (file->access_mode == kAccessRead) {
    (void)dx::map_file(file->data_handle);
    if (file->index_handle >= 0) (void)dx::map_file(file->index_handle);
  }
  return 1;
}
