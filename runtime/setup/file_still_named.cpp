// file_still_named: an open data file's handles against its paths.
#include "setup/file_still_named.h"

#include <sys/stat.h>

#include <string>

#include "d/d.h"

namespace {

// False only when both can be looked at and are different files.
bool same_as_path(int handle, const std::string& path) {
  if (handle < 0) return true;
  struct stat open {}, named {};
  if (fstat(handle, &open) != 0 || stat(path.c_str(), &named) != 0) return true;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

bool file_still_named(const FileControlBlock* file) {
  if (file->data_file_entry != nullptr && !same_as_path(file->data_file_entry->handle, file->name)) return false;
  return file->index_file_entry == nullptr || same_as_path(file->index_file_entry->handle, file->name + ".i");
}
