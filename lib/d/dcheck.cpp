// dcheck: checks that a handle is an open file meeting the requirements
// (kNeedRead, kNeedWrite, kNeedIndexed) and refreshes its operating-system
// handles. Returns 1, or 0 with the error recorded; a failed check of an
// open file leaves its current record number at -1, which cancels a
// sequence of next-finds.
#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"

int dcheck(FileControlBlock* file, int requirements) {
  if (file == nullptr || !is_open_file(file)) {
    dseterr(derr::kNotOpen);
    return 0;
  }
  int32_t saved = file->current_record;
  file->current_record = -1;

  if ((requirements & kNeedRead) && !(file->access_mode & (kAccessRead | kAccessUpdate))) {
    dseterr(derr::kNotForReading, file->name.c_str());
    return 0;
  }
  if ((requirements & kNeedWrite) &&
      !(file->access_mode & (kAccessWrite | kAccessUpdate | kAccessAppend))) {
    dseterr(derr::kNotForWriting, file->name.c_str());
    return 0;
  }
  if ((requirements & kNeedIndexed) && file->index_file_entry == nullptr) {
    dseterr(derr::kNotIndexed, file->name.c_str());
    return 0;
  }

  if (!is_physical_file(file->data_file_entry)) {
    dseterr(derr::kNotOpen);
    return 0;
  }
  file->data_handle = file->data_file_entry->handle;
  if (file->index_file_entry != nullptr) {
    if (!is_physical_file(file->index_file_entry)) {
      dseterr(derr::kNotOpen);
      return 0;
    }
    file->index_handle = file->index_file_entry->handle;
  }
  file->current_record = saved;
  return 1;
}
