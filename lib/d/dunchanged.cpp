// dunchanged: whether an indexed file and the caches it is read through
// are as a mark saw them (dmark.h), and the mark made anew.
#include "d/d.h"
#include "d/dmark.h"
#include "dx/dxcache.h"

bool dunchanged(FileControlBlock* file, FileMark* mark) {
  FileMark now;
  if (file != nullptr && dx::cache_enabled() && file->access_method == kIndexed && file->index_handle >= 0) {
    now.file = file;
    now.index_changes = dx::index_cache().changes();
    now.record_changes = dx::record_cache().changes();
    now.locate_generation = file->locate_generation;
    now.data_handle = file->data_handle;
    now.index_handle = file->index_handle;
    now.current_record = file->current_record;
    now.cursor_block = file->cursor_block;
    now.cursor_position = file->cursor_position;
    now.current_index = file->current_index;
    now.current_flag = file->current_flag;
  }
  const bool same = now.file != nullptr && *mark == now;
  *mark = now;
  return same;
}
