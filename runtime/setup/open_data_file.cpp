// open_data_file: a data file of the report opened, locked when the report
// changes it, given its selection input and its temporary file.
#include <unistd.h>

#include <cstring>

#include "d/d.h"
#include "data/selection_input.h"
#include "db/db.h"
#include "err/derror.h"
#include "guarded_alloc.h"
#include "messages.h"
#include "runtime.h"
#include "setup/file_still_named.h"
#include "setup/setup_data_files.h"
#include "sys/tempfile.h"

namespace {

// The temporary file's prefix: s and the letter A for entry 0, B for entry
// 1 and so on; entries past the printable characters all take ~ (the
// counter keeps their names apart).
void temp_prefix(int file, char prefix[3]) {
  const int c = 'A' + file;
  prefix[0] = 's';
  prefix[1] = static_cast<char>(c <= '~' ? c : '~');
  prefix[2] = '\0';
}

}  // namespace

int open_data_file(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  const bool changes = (f.flags & kFileUpdate) != 0;
  {
    AllocationPurpose purpose("file buffer");
    f.library_file = dlopen(f.path ? f.path : "", changes ? "u" : "r");
  }
  if (f.library_file == nullptr) {
    warning("%s\n", derrmsg());
    warning("unable to open file %s.\n", f.name);
    return 1;
  }
  derror();  // a failed logical-name lookup before a plain open stays behind
  if (changes) {
    if (dlockf(f.library_file) == 0) {
      warning("%s\n", derrmsg());
      warning("unable to lock file %s for modifications", f.path);
      return 1;
    }
    f.flags |= kFileLocked;
    // A file renamed over this one between the open and the lock (a
    // compact that finished in between) leaves the lock on the old file.
    if (!file_still_named(f.library_file)) {
      warning("file %s was replaced while it was being opened; try again\n", f.path);
      warning("unable to lock file %s for modifications", f.path);
      return 1;
    }
  }
  f.selection_output = nullptr;
  f.selection_input = nullptr;
  const char* from_stdin = rt.settings.stdin_selection;
  if (from_stdin != nullptr && std::strcmp(from_stdin, f.name) == 0) f.selection_input = selection_input_stdin();

  char prefix[3];
  temp_prefix(file, prefix);
  const int fd = sys::temp_file_create(prefix, f.temp_name, sizeof f.temp_name, 0600, 0);
  if (fd < 0) {
    f.temp_name[0] = '\0';  // never delete a name that another file holds
    warning("unable to create temporary file\n");
    return 1;
  }
  close(fd);

  f.eof_state = -1;
  f.selection_condition = 0;
  f.sort_keys = nullptr;
  f.key_number = -1;
  f.index_number = -1;
  return 0;
}
