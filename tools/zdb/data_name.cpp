// data_name: resolves a data file name of the command line to its path and
// to the name it is opened by.
#include "data_name.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "db/db.h"
#include "err/derror.h"

namespace zdb {
namespace {

// A stored name field as a text (it needs no terminator when full).
std::string field(const char* p, size_t width) { return std::string(p, strnlen(p, width)); }

bool same_path(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The path of logical file `logical` of data base `base`, or "" with the
// error recorded.
std::string logical_path(const std::string& base, const std::string& logical) {
  const DataBaseEntry* d = dbfind(base.c_str());
  if (d == nullptr) return "";
  DataBaseEntry database = *d;
  const LogicalFileEntry* l = dlfind(base.c_str(), logical.c_str());
  if (l == nullptr) return "";
  return dlbuild(&database, l);
}

// database~logical of a logged logical file whose data file is path, or ""
// when the logical file directory lists none (or there is no directory).
std::string logged_name_of(const std::string& path) {
  std::string dir = std::string(tesradir("dbase")) + "/lfile";
  struct stat st {};
  if (stat((dir + ".d").c_str(), &st) != 0) return "";
  FileControlBlock* f = dopen(dir.c_str(), "r");
  if (f == nullptr) return "";
  std::vector<LogicalFileEntry> logged;
  if (f->record_length >= f->data_offset && f->record_length - f->data_offset == sizeof(LogicalFileEntry)) {
    LogicalFileEntry e;
    for (int32_t r = dfind(reinterpret_cast<uint8_t*>(&e), f); r > 0; r = dfindn(reinterpret_cast<uint8_t*>(&e), f))
      if (e.log_flag != 0) logged.push_back(e);
  }
  dclose(f);
  for (const LogicalFileEntry& e : logged) {
    std::string base = field(e.database_name, sizeof e.database_name);
    std::string logical = field(e.logical_name, sizeof e.logical_name);
    std::string p = logical_path(base, logical);
    if (!p.empty() && same_path(p, path)) return base + "~" + logical;
  }
  return "";
}

}  // namespace

bool resolve_data_name(const std::string& name, Use use, DataName& out) {
  out = DataName{name, name};
  if (name.find('~') != std::string::npos) {
    char base[kDbNameWidth], logical[kDbNameWidth];
    if (dlname(name.c_str(), base, logical) < 0) return false;
    out.path = logical_path(base, logical);
    return !out.path.empty();
  }
  ErrorRecord before = derrsave();
  // As dlopen does: a logical file name of the data base of DBASE first.
  if (const LogicalFileEntry* l = dlfind(nullptr, name.c_str())) {
    std::string base = field(l->database_name, sizeof l->database_name);
    std::string p = logical_path(base, name);
    if (!p.empty()) out.path = p;
  } else if (use == Use::Change) {
    std::string logged = logged_name_of(name);
    if (!logged.empty()) out.open_name = logged;
  }
  derrrestore(before);
  return true;
}

}  // namespace zdb
