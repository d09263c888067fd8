// dunlockf: releases the lock that dlockf took on an open data file.
// Returns 1 (also when no lock was held); 0 with 1008 when the handle is
// not an open file. The maps that the lock allowed end with it.
#include "d/d.h"
#include "dx/dxmap.h"
#include "sys/sysfile.h"

int dunlockf(FileControlBlock* file) {
  if (dcheck(file, 0) == 0) return 0;
  sys::file_lock(file->data_handle, sys::FileLock::Unlock);
  dx::unmap_file(file->data_handle);
  if (file->index_handle >= 0) dx::unmap_file(file->index_handle);
  return 1;
}
