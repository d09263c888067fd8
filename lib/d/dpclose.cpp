// dpclose: releases one reference to the shared file with that handle; the
// last reference closes it and removes the entry. Returns the handle, or -1
// when no entry has it. A close that fails records 1018 and sets
// *close_failed (when given); the entry is removed all the same.
#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "sys/sysfile.h"

#include <cerrno>

int dpclose(int handle, bool* close_failed) {
  for (PhysicalFile** link = &physical_files(); *link != nullptr; link = &(*link)->next) {
    PhysicalFile* p = *link;
    if (p->handle != handle) continue;
    if (--p->ref_count <= 0) {
      if (sys::file_close(p->handle) != 0) {
        dseterr(derr::kIoError, p->canonical_path.c_str(), errno);
        if (close_failed != nullptr) *close_failed = true;
      }
      *link = p->next;
      forget_seen_members();
      delete p;
    }
    return handle;
  }
  return -1;
}
