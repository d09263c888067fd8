// dlbuild: the physical path of a logical file: its own path when that is
// absolute (begins with / or a backslash), otherwise the data base's
// directory, "/" and its path. The result lives in a buffer that the next
// call overwrites.
#include <cstring>

#include "db/dbstate.h"

namespace {

// Room for the longest directory, the "/", the longest path and the end.
constexpr size_t kPathBufferSize = 124;
static_assert(kPathBufferSize >= kDbDirectoryWidth + 1 + kLfPathWidth + 1);

}  // namespace

const char* dlbuild(const DataBaseEntry* database, const LogicalFileEntry* logical) {
  static char path[kPathBufferSize];
  size_t path_length = strnlen(logical->path, kLfPathWidth);
  size_t at = 0;
  bool absolute = path_length > 0 && (logical->path[0] == '/' || logical->path[0] == '\\');
  if (!absolute) {
    size_t directory_length = strnlen(database->directory, kDbDirectoryWidth);
    std::memcpy(path, database->directory, directory_length);
    at = directory_length;
    path[at++] = '/';
  }
  std::memcpy(path + at, logical->path, path_length);
  path[at + path_length] = '\0';
  return path;
}
