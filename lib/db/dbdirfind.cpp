// dbdirfind: looks up one entry of a directory file by its key. Returns 1
// when found, 0 when not, -1 with the error recorded when the directory
// cannot be opened or its records do not have the entry's layout.
#include <string>

#include "d/d.h"
#include "d/drec.h"
#include "db/dbstate.h"
#include "err/derror.h"

namespace db {

int directory_find(const char* file, void* entry, size_t entry_size) {
  std::string path = tesradir("dbase");
  path += '/';
  path += file;
  FileControlBlock* f = dopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  // Without a field list a record's whole data part travels to and from the
  // entry, so it must be exactly as long as the entry: anything else is a
  // directory whose dictionary does not describe this layout.
  if (f->record_length <= f->data_offset ||
      static_cast<size_t>(f->record_length - f->data_offset) != entry_size) {
    dclose(f);
    dseterr(derr::kBadDictionary);
    return -1;
  }
  int32_t r = dfindk(static_cast<uint8_t*>(entry), f);
  // The directory was only read; a failing close loses nothing and must not
  // replace what the lookup left in the error record.
  db::close_keeping_error(f);
  return r >= 0 ? 1 : 0;
}

}  // namespace db
