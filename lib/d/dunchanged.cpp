// dunchanged: whether an indexed file and the caches it is read through
// are as a mark saw them (dmark.h), and the mark made anew.
#include "d/d.h"
#include "d/dmark.h"
#include "dx/dxcache.h"

bool dunchanged(FileControlBlock* file, FileMark* mark) {
  if (file == nullptr || !dx::cache_enabled() || file->access_method != kIndexed || file->index_handle < 0) {
    *mark = FileMark{};
    return false;
  }
  // Both caches live as long as the process; a file with an index is read
  // through both.
  static const dx::PageCache& index = dx::index_cache();
  static const dx::PageCache& records = dx::record_cache();
  const uint64_t index_changes = index.changes(), record_changes = records.changes();
  if (mark->file == file && mark->index_changes == index_changes && mark->record_changes == record_changes &&
      mark->current_record == file->current_record && mark->cursor_block == file->cursor_block &&
      mark->cursor_position == file->cursor_position && mark->current_index == file->current_index &&
      mark->current_flag == file->current_flag && mark->locate_generation == file->locate_generation &&
      mark->data_handle == file->data_handle && mark->index_handle == file->index_handle)
    return true;
  mark->file = file;
  mark->index_changes = index_changes;
  mark->record_changes = record_changes;
  mark->locate_generation = file->locate_generation;
  mark->data_handle = file->data_handle;
  mark->index_handle = file->index_handle;
  mark->current_record = file->current_record;
  mark->cursor_block = file->cursor_block;
  mark->cursor_position = file->cursor_position;
  mark->current_index = file->current_index;
  mark->current_flag = file->current_flag;
  return false;
}
