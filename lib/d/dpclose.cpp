// dpclose: releases one reference to the shared file with that handle; the
// last reference closes it and removes the entry. Returns the handle, or -1
// when no entry has it.
#include "d/d.h"
#include "d/dtables.h"
#include "sys/sysfile.h"

int dpclose(int handle) {
  for (PhysicalFile** link = &physical_files(); *link != nullptr; link = &(*link)->next) {
    PhysicalFile* p = *link;
    if (p->handle != handle) continue;
    if (--p->ref_count <= 0) {
      sys::file_close(p->handle);
      *link = p->next;
      delete p;
    }
    return handle;
  }
  return -1;
}
