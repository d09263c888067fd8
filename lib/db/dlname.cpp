// dlname: splits database~logical into its two names (the data base of
// DBASE when the part before the ~ is empty). Returns 0, or -1 with 1043
// (or the error of dbfind) recorded.
#include <cstring>

#include "db/dbstate.h"
#include "err/derror.h"

namespace {

// Longest whole name, and longest part, that dlname accepts.
constexpr size_t kNameMax = 69;
constexpr size_t kPartMax = kDbNameWidth - 1;

}  // namespace

int dlname(const char* name, char* database_name, char* logical_name) {
  if (name == nullptr) name = "";
  const char* tilde = std::strchr(name, '~');
  if (tilde == nullptr || std::strpbrk(name, "/\\") != nullptr || std::strlen(name) > kNameMax) {
    dseterr(derr::kLogicalNameFormat, name);
    return -1;
  }
  char from_dbase[kDbNameWidth + 1];
  const char* database = name;
  size_t database_length = static_cast<size_t>(tilde - name);
  if (database_length == 0) {
    const DataBaseEntry* e = dbfind(nullptr);
    if (e == nullptr) return -1;
    db::field_text(e->name, kDbNameWidth, from_dbase);
    database = from_dbase;
    database_length = std::strlen(from_dbase);
  }
  const char* logical = tilde + 1;
  size_t logical_length = std::strlen(logical);
  if (database_length > kPartMax || logical_length > kPartMax) {
    dseterr(derr::kLogicalNameFormat, name);
    return -1;
  }
  std::memcpy(database_name, database, database_length);
  database_name[database_length] = '\0';
  std::memcpy(logical_name, logical, logical_length);
  logical_name[logical_length] = '\0';
  return 0;
}
