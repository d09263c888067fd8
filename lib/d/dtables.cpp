// dtables: the open-file list and the shared-file table, with membership tests.
// The tests remember the last few members they found, since every d
// routine checks its file (and the file's shared entries) again: a report
// going from one file to another would otherwise walk both lists each time.
// Removing a member forgets them all.
#include "d/dtables.h"

namespace {

const FileControlBlock* g_open_seen[2] = {};
const PhysicalFile* g_physical_seen[4] = {};

template <typename T, size_t N>
bool seen(const T* (&list)[N], const T* x) {
  for (const T* s : list)
    if (s == x) return true;
  return false;
}

template <typename T, size_t N>
void note(const T* (&list)[N], const T* x) {
  for (size_t i = N - 1; i > 0; --i) list[i] = list[i - 1];
  list[0] = x;
}

}  // namespace

FileControlBlock*& open_files() {
  static FileControlBlock* head = nullptr;
  return head;
}

PhysicalFile*& physical_files() {
  static PhysicalFile* head = nullptr;
  return head;
}

bool is_open_file(const FileControlBlock* file) {
  if (file == nullptr) return false;
  if (seen(g_open_seen, file)) return true;
  for (const FileControlBlock* f = open_files(); f != nullptr; f = f->next)
    if (f == file) {
      note(g_open_seen, file);
      return true;
    }
  return false;
}

bool is_physical_file(const PhysicalFile* entry) {
  if (entry == nullptr) return false;
  if (seen(g_physical_seen, entry)) return true;
  for (const PhysicalFile* p = physical_files(); p != nullptr; p = p->next)
    if (p == entry) {
      note(g_physical_seen, entry);
      return true;
    }
  return false;
}

void forget_seen_members() {
  for (auto& s : g_open_seen) s = nullptr;
  for (auto& s : g_physical_seen) s = nullptr;
}
