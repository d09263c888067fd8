// dbfind: the data base directory's entry for a data base (DBASE when no
// name is given). Returns the entry, which dbfind keeps and which its next
// lookup of a different name overwrites, or nullptr with 1037, 1042, 1006
// or the error of opening the directory recorded.
#include <cstdlib>
#include <cstring>

#include "db/dbstate.h"
#include "err/derror.h"

const DataBaseEntry* dbfind(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    name = std::getenv("DBASE");
    if (name == nullptr || name[0] == '\0') {
      dseterr(derr::kNoDataBaseName);
      return nullptr;
    }
  }
  // A name longer than the stored field cannot be in the directory; cutting
  // it would find another data base.
  size_t length = std::strlen(name);
  if (length > kDbNameWidth) {
    dseterr(derr::kDataBaseNotFound, name);
    return nullptr;
  }

  DataBaseEntry& kept = db::kept_database();
  if (kept.name[0] != '\0' && db::field_equals(kept.name, kDbNameWidth, name)) return &kept;

  DataBaseEntry found{};
  std::memcpy(found.name, name, length);
  int result = db::directory_find("dbase", &found, sizeof found);
  if (result < 0) return nullptr;
  kept = DataBaseEntry{};
  if (result == 0) {
    dseterr(derr::kDataBaseNotFound, name);
    return nullptr;
  }
  // The directory and log path are zero-terminated texts; an entry without
  // their terminators, or one that answers for another name, is damage.
  if (!db::field_equals(found.name, kDbNameWidth, name) ||
      !db::field_terminated(found.directory, kDbDirectoryWidth) ||
      !db::field_terminated(found.log_path, kDbLogPathWidth)) {
    dseterr(derr::kBadDictionary);
    return nullptr;
  }
  kept = found;
  return &kept;
}
