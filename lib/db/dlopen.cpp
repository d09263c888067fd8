// dlopen: opens a data file named by a plain path, by a logical file name
// of the current data base, or as database~logical. Returns the open file,
// or nullptr with the error recorded. A name that is no logical file name of
// the current data base is opened as a plain path; the failed lookup then
// stays in the error record even when that open succeeds.
#include <fcntl.h>

#include <cstring>
#include <new>
#include <string>

#include "d/d.h"
#include "db/dbstate.h"
#include "err/derror.h"
#include "sys/sysfile.h"
#include "tl/tl.h"

namespace {

bool file_exists(const std::string& path) {
  int fd = sys::file_open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  sys::file_close(fd);
  return true;
}

// Closes a file whose logical open failed, keeping the error that made it
// fail.
FileControlBlock* give_up(FileControlBlock* file) {
  db::close_keeping_error(file);
  return nullptr;
}

FileControlBlock* open_logical(const char* database_name, const char* logical_name, const char* mode) {
  DataBaseEntry database;
  const DataBaseEntry& current = db::current_database();
  if (current.name[0] != '\0' && db::field_equals(current.name, kDbNameWidth, database_name)) {
    database = current;
  } else {
    const DataBaseEntry* e = dbfind(database_name);
    if (e == nullptr) return nullptr;
    database = *e;
  }
  const LogicalFileEntry* l = dlfind(database_name, logical_name);
  if (l == nullptr) return nullptr;
  LogicalFileEntry logical = *l;

  std::string path = dlbuild(&database, &logical);
  FileControlBlock* file = dopen(path.c_str(), mode);
  if (file == nullptr) return nullptr;
  try {
    file->database_name = database_name;
    file->logical_name = logical_name;
  } catch (const std::bad_alloc&) {
    give_up(file);
    dseterr(derr::kNoOpenMemory, path.c_str());
    return nullptr;
  }
  file->log_flag = logical.log_flag;
  if (mode[0] != 'r' && file->log_flag != 0) {
    if (database.log_path[0] != '\0' && tlopen(database.log_path) == 0) return give_up(file);
    if (tlfile(file, kLogFileOpened) == 0) return give_up(file);
  }
  return file;
}

}  // namespace

FileControlBlock* dlopen(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return dopen(name, mode);
  if (std::strchr(name, '~') != nullptr) {
    char database[kDbNameWidth];
    char logical[kDbNameWidth];
    if (dlname(name, database, logical) < 0) return nullptr;
    return open_logical(database, logical, mode);
  }

  char current[kDbNameWidth + 1];
  db::field_text(db::current_database().name, kDbNameWidth, current);
  if (dlfind(current, name) == nullptr) return dopen(name, mode);

  if (file_exists(std::string(name) + ".d")) {
    dseterr(derr::kLocalNameConflict, name);
    return nullptr;
  }
  if (db::current_database().name[0] == '\0' && dbopen(nullptr) < 0) return nullptr;
  db::field_text(db::current_database().name, kDbNameWidth, current);
  return open_logical(current, name, mode);
}
