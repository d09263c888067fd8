// dopen: opens the data file at a path with its dictionary and, when it has
// indexes, its index file. Returns the open file, or nullptr with the error
// recorded; a failed open gives back every handle and byte it took.
//
// Mode (first character): r read, u update, a append, w write (the data file
// is created anew, empty, and so is the index file).
#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "sys/sysfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>

namespace {

// Smallest node capacity an index can work with (two entries per node).
constexpr int kMinNodeCapacity = 2;

// Releases what an unfinished open took; the file never joined the list.
struct OpenGuard {
  std::unique_ptr<FileControlBlock> file;
  ~OpenGuard() {
    if (file == nullptr) return;
    if (file->index_file_entry != nullptr) dpclose(file->index_file_entry->handle);
    if (file->data_file_entry != nullptr) dpclose(file->data_file_entry->handle);
  }
};

// Builds the key lists from the dictionary: one list of parts per index.
// False with 1006 when an index or field is missing or an index held in the
// index file would not fit two entries in a node; 1007 without memory.
bool build_key_lists(FileControlBlock& f) {
  const Dictionary* dict = f.dictionary.get();
  try {
    f.key_lists.assign(static_cast<size_t>(f.highest_index + 1), {});
  } catch (const std::bad_alloc&) {
    dseterr(derr::kNoKeyListMemory);
    return false;
  }
  for (int i = 0; i <= f.highest_index; ++i) {
    const IndexRecord* numbers = dtfindk(dict, i);
    if (numbers == nullptr) {
      dseterr(derr::kBadDictionary);
      return false;
    }
    IndexRecord copy = *numbers;
    std::vector<KeyPart>& parts = f.key_lists[static_cast<size_t>(i)];
    int key_length = 0;
    for (int16_t number : copy) {
      if (number < 1) break;
      const FieldEntry* field = dtfindn(dict, number);
      if (field == nullptr) {
        dseterr(derr::kBadDictionary);
        return false;
      }
      KeyPart p;
      p.length = field->length;
      p.offset = field->offset;
      p.type = field->type;
      p.element_count = field->element_count;
      p.element_size = field->element_size;
      try {
        parts.push_back(p);
      } catch (const std::bad_alloc&) {
        dseterr(derr::kNoKeyListMemory);
        return false;
      }
      key_length += p.length;
    }
    bool in_index_file = i > 0 || f.access_method == kIndexed;
    if (in_index_file && (506 / (4 + key_length + 4)) < kMinNodeCapacity) {
      dseterr(derr::kBadDictionary);
      return false;
    }
  }
  return true;
}

FileControlBlock* open_file(const char* path, const char* mode) {
  if (path == nullptr) {
    dseterr(derr::kCantOpen, nullptr, EINVAL);
    return nullptr;
  }
  int share;
  uint8_t access;
  switch (mode != nullptr ? mode[0] : '\0') {
    case 'r': share = kShareRead; access = kAccessRead; break;
    case 'a': share = kShareWrite; access = kAccessAppend; break;
    case 'u': share = kShareWrite; access = kAccessUpdate; break;
    case 'w': share = kShareWrite; access = kAccessWrite; break;
    default:
      dseterr(derr::kBadAccessMode, mode != nullptr ? mode : "");
      return nullptr;
  }

  if (access == kAccessWrite) {
    int fd = sys::file_open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
      dseterr(derr::kCantCreate, path, errno);
      return nullptr;
    }
    sys::file_close(fd);
  }

  int probe = sys::file_open(path, O_RDONLY);
  if (probe < 0) {
    dseterr(derr::kCantOpen, path, errno);
    return nullptr;
  }
  sys::file_close(probe);

  OpenGuard guard;
  guard.file.reset(new (std::nothrow) FileControlBlock);
  if (guard.file == nullptr) {
    dseterr(derr::kNoControlBlocks);
    return nullptr;
  }
  FileControlBlock& f = *guard.file;
  try {
    f.name = path;
  } catch (const std::bad_alloc&) {
    dseterr(derr::kNoOpenMemory, path);
    return nullptr;
  }

  f.dictionary.reset(dt_open(path, "r"));
  if (f.dictionary == nullptr) return nullptr;
  const DictionaryHeader& h = f.dictionary->header;
  f.record_length = h.record_length;
  f.data_offset = h.data_offset;
  f.record_count = h.record_count;
  f.flags = h.flags;
  f.access_method = h.access_method;
  f.hash_function = h.hash_function;
  f.probe_method = h.probe_method;
  f.highest_index = h.highest_index;
  f.probe_limit = h.access_method == kHashed ? h.record_count / 2 + 1 : 0;
  if (!build_key_lists(f)) return nullptr;

  if (dhasindex(&f) && dopenix(&f, mode) < 0) return nullptr;

  int key_bytes = 0;
  for (int i = 0; i <= f.highest_index; ++i) key_bytes = std::max(key_bytes, dsetix(&f, i));
  try {
    f.key_buffer.assign(static_cast<size_t>(key_bytes), 0);
    f.record_buffer.assign(f.record_length, 0);
  } catch (const std::bad_alloc&) {
    dseterr(derr::kNoOpenMemory, path);
    return nullptr;
  }

  f.data_file_entry = dpopen(path, share);
  if (f.data_file_entry == nullptr) return nullptr;
  f.data_handle = f.data_file_entry->handle;

  f.access_mode = access;
  f.current_record = 1;
  f.current_flag = 0;
  FileControlBlock* opened = guard.file.release();
  opened->next = open_files();
  open_files() = opened;
  return opened;
}

}  // namespace

FileControlBlock* dopen(const char* path, const char* mode) {
  try {
    return open_file(path, mode);
  } catch (const std::bad_alloc&) {  // the guard has given everything back
    dseterr(derr::kNoOpenMemory, path);
    return nullptr;
  }
}
