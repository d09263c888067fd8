// dbopen: makes a data base (DBASE when no name is given) the current one
// and opens its transaction log when it names one. Returns 0, or -1 with
// the error of dbfind or of the log recorded.
#include "db/dbstate.h"
#include "tl/tl.h"

int dbopen(const char* name) {
  const DataBaseEntry* e = dbfind(name);
  if (e == nullptr) return -1;
  DataBaseEntry found = *e;
  if (found.log_path[0] != '\0' && tlopen(found.log_path) == 0) return -1;
  DataBaseEntry& current = db::current_database();
  if (name == nullptr || name[0] == '\0' || !db::field_equals(current.name, kDbNameWidth, name)) current = found;
  return 0;
}
