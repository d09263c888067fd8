// dclose: closes an open data file: releases its shared data and index
// files and frees the file control block with everything it owns. Returns
// 1, or -1 (1008) when the handle is not an open file.
#include "d/d.h"
#include "d/dtables.h"

int dclose(FileControlBlock* file) {
  if (dcheck(file, 0) == 0) return -1;
  // A logged file (log_flag) would write its file-closed record here, once
  // the transaction log exists; its result would be ignored.
  dpclose(file->data_handle);
  if (file->index_file_entry != nullptr) dpclose(file->index_handle);
  for (FileControlBlock** link = &open_files(); *link != nullptr; link = &(*link)->next) {
    if (*link == file) {
      *link = file->next;
      break;
    }
  }
  dtclose(file->dictionary.release());
  delete file;
  return 1;
}
