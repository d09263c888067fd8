// dpopen: the shared operating-system file for a path. An entry already in
// the table for the same canonical path is shared (its reference count
// raised); otherwise the file is opened read-write, or read-only when only
// reading is asked and read-write is refused, and a new entry is made.
// Returns the entry, or nullptr with 1002 recorded; errno is left as the
// failed call set it.
#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "sys/sysfile.h"

#include <cerrno>
#include <fcntl.h>
#include <new>

PhysicalFile* dpopen(const char* path, int share) {
  if (path == nullptr) {
    dseterr(derr::kCantOpen, nullptr, EINVAL);
    errno = EINVAL;
    return nullptr;
  }
  std::string canonical;
  bool formed;
  try {
    formed = dcanon(path, canonical);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    formed = false;
  }
  if (!formed) {
    int saved = errno;
    dseterr(derr::kCantOpen, path, saved);
    errno = saved;
    return nullptr;
  }

  for (PhysicalFile* p = physical_files(); p != nullptr; p = p->next) {
    if (p->canonical_path != canonical) continue;
    if (share == kShareWrite && p->share_mode != kShareWrite) {
      dseterr(derr::kCantOpen, path, -1);  // already open read-only
      errno = EACCES;
      return nullptr;
    }
    ++p->ref_count;
    return p;
  }

  int mode_opened = kShareWrite;
  int fd = sys::file_open(path, O_RDWR);
  if (fd < 0 && share == kShareRead) {
    mode_opened = kShareRead;
    fd = sys::file_open(path, O_RDONLY);
  }
  if (fd < 0) {
    int saved = errno;
    dseterr(derr::kCantOpen, path, saved);
    errno = saved;
    return nullptr;
  }

  PhysicalFile* entry = new (std::nothrow) PhysicalFile;
  if (entry != nullptr) {
    try {
      entry->canonical_path = std::move(canonical);
    } catch (const std::bad_alloc&) {
      delete entry;
      entry = nullptr;
    }
  }
  if (entry == nullptr) {
    sys::file_close(fd);
    dseterr(derr::kNoOpenMemory, path);
    errno = ENOMEM;
    return nullptr;
  }
  entry->handle = fd;
  entry->share_mode = static_cast<int16_t>(mode_opened);
  entry->ref_count = 1;
  entry->next = physical_files();
  physical_files() = entry;
  return entry;
}
