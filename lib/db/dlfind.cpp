// dlfind: the logical file directory's entry for a logical file of a data
// base (the data base of dbfind(nullptr), that is DBASE, when no data base
// name is given). Returns the entry, which dlfind keeps and which its next
// lookup of different names overwrites, or nullptr with 1038, 1006, the
// error of dbfind or the error of opening the directory recorded.
#include <cstring>

#include "db/dbstate.h"
#include "err/derror.h"

const LogicalFileEntry* dlfind(const char* database_name, const char* logical_name) {
  char database[kDbNameWidth + 1];
  if (database_name == nullptr || database_name[0] == '\0') {
    const DataBaseEntry* e = dbfind(nullptr);
    if (e == nullptr) return nullptr;
    db::field_text(e->name, kDbNameWidth, database);
    database_name = database;
  }
  if (logical_name == nullptr) logical_name = "";
  // Names longer than the stored fields cannot be in the directory.
  size_t database_length = std::strlen(database_name);
  size_t logical_length = std::strlen(logical_name);
  if (database_length > kDbNameWidth || logical_length > kDbNameWidth) {
    dseterr(derr::kLogicalNameNotFound, logical_name);
    return nullptr;
  }

  LogicalFileEntry& kept = db::kept_logical_file();
  if (kept.database_name[0] != '\0' && db::field_equals(kept.database_name, kDbNameWidth, database_name) &&
      db::field_equals(kept.logical_name, kDbNameWidth, logical_name))
    return &kept;

  LogicalFileEntry found{};
  std::memcpy(found.database_name, database_name, database_length);
  std::memcpy(found.logical_name, logical_name, logical_length);
  int result = db::directory_find("lfile", &found, sizeof found);
  if (result < 0) return nullptr;
  kept = LogicalFileEntry{};
  if (result == 0) {
    dseterr(derr::kLogicalNameNotFound, logical_name);
    return nullptr;
  }
  // The path is a zero-terminated text; an entry without its terminator, or
  // one that answers for other names, is damage.
  if (!db::field_equals(found.database_name, kDbNameWidth, database_name) ||
      !db::field_equals(found.logical_name, kDbNameWidth, logical_name) ||
      !db::field_terminated(found.path, kLfPathWidth)) {
    dseterr(derr::kBadDictionary);
    return nullptr;
  }
  kept = found;
  return &kept;
}
