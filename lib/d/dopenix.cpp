// dopenix: opens the index file (name + ".i") of a data file being opened,
// through the shared-file table. Mode w makes it anew; a missing index file
// is made anew for any mode; an existing one is never remade otherwise.
// Sets the index entry and handle, the node buffer and an empty cursor.
// Returns the handle, or -1 with the error recorded.
#include "d/d.h"
#include "err/derror.h"

#include <cerrno>
#include <new>
#include <string>

int dopenix(FileControlBlock* file, const char* mode) {
  std::string path;
  try {
    path = file->name + ".i";
  } catch (const std::bad_alloc&) {
    dseterr(derr::kNoOpenMemory, file->name.c_str());
    return -1;
  }
  int share = mode[0] == 'r' ? kShareRead : kShareWrite;
  if (mode[0] == 'w' && dmakeix(path.c_str()) == 0) return -1;

  ErrorRecord before = derrsave();
  PhysicalFile* entry = dpopen(path.c_str(), share);
  if (entry == nullptr && errno == ENOENT) {
    if (dmakeix(path.c_str()) == 0) return -1;
    entry = dpopen(path.c_str(), share);
    // The missing file is made and open: its first failure is no error.
    if (entry != nullptr) derrrestore(before);
  }
  if (entry == nullptr) return -1;

  try {
    file->node_buffer.assign(kIndexBlockSize, 0);
  } catch (const std::bad_alloc&) {
    dpclose(entry->handle);
    dseterr(derr::kNoOpenMemory, file->name.c_str());
    return -1;
  }
  file->index_file_entry = entry;
  file->index_handle = entry->handle;
  file->cursor_block = 0;
  file->cursor_position = -1;
  file->current_index = -1;
  file->current_key_parts = nullptr;
  return entry->handle;
}
