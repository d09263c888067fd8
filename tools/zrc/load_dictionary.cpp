// load_dictionary: the compile-time dictionary of a data file, found the way
// zar's set-up finds the file: by logical file name or by path.
#include "compile.h"

#include "d/d.h"
#include "db/db.h"
#include "err/derror.h"

bool load_dictionary(const std::string& path, Dictionary* dict, std::string* where, std::string* error) {
  derror();
  if (FileControlBlock* f = dlopen(path.c_str(), "r")) {
    Dictionary* d = dtdict(f);
    const bool ok = d != nullptr;
    if (ok) *dict = *d;
    *where = f->name + ".d";
    if (!ok) *error = derrmsg();
    dclose(f);
    derror();
    return ok;
  }
  const std::string open_error = derrmsg();
  // The dictionary alone is enough to compile against.
  derror();
  if (Dictionary* d = dt_open(path.c_str(), "r")) {
    *dict = *d;
    *where = path + ".d";
    dtclose(d);
    return true;
  }
  derror();
  *error = open_error;
  return false;
}
