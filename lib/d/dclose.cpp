// dclose: closes an open data file: releases its shared data and index
// files and frees the file control block with everything it owns. Returns
// 1, or -1 (1008) when the handle is not an open file, or -1 with 1018 when
// cached changes could not be written out or a close failed.
#include "d/d.h"
#include "d/dtables.h"
#include "dx/dxcache.h"
#include "tl/tl.h"

int dclose(FileControlBlock* file) {
  if (dcheck(file, 0) == 0) return -1;
  // A logged file opened for writing ends its part of the log with the
  // file-closed record; a failure to write it does not stop the close.
  if (file->log_flag != 0 && (file->access_mode & (kAccessWrite | kAccessUpdate | kAccessAppend)) != 0)
    (void)tlimage(file, kLogOpClose, kLogFileClosed);
  // Index blocks the cache holds changed go out now, so that a failure to
  // write them is this close's failure rather than lost at process exit.
  bool failed = false;
  if (file->index_file_entry != nullptr && dx::flush_index_pages(file->index_handle) == 0) failed = true;
  if (dx::flush_record_pages(file->data_handle) == 0) failed = true;
  dpclose(file->data_handle, &failed);
  if (file->index_file_entry != nullptr) dpclose(file->index_handle, &failed);
  for (FileControlBlock** link = &open_files(); *link != nullptr; link = &(*link)->next) {
    if (*link == file) {
      *link = file->next;
      break;
    }
  }
  forget_seen_members();
  dtclose(file->dictionary.release());
  delete file;
  return failed ? -1 : 1;
}
