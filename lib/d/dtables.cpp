// dtables: the open-file list and the shared-file table, with membership tests.
#include "d/dtables.h"

FileControlBlock*& open_files() {
  static FileControlBlock* head = nullptr;
  return head;
}

PhysicalFile*& physical_files() {
  static PhysicalFile* head = nullptr;
  return head;
}

bool is_open_file(const FileControlBlock* file) {
  for (const FileControlBlock* f = open_files(); f != nullptr; f = f->next)
    if (f == file) return true;
  return false;
}

bool is_physical_file(const PhysicalFile* entry) {
  for (const PhysicalFile* p = physical_files(); p != nullptr; p = p->next)
    if (p == entry) return true;
  return false;
}
