// index_beside: a data file's index built anew beside the old one and
// renamed over it.
#include "index_beside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "beside.h"
#include "d/d.h"
#include "dx/dx.h"
#include "err/derror.h"

namespace zdb {

bool rebuild_index_and_close(FileControlBlock* f, std::string& error) {
  const std::string index = f->name + ".i";
  const std::string base = f->name + ".rebuild";
  const std::string fresh = base + ".i";
  struct stat old {};
  const bool had_old = stat(index.c_str(), &old) == 0;
  (void)unlink(fresh.c_str());  // left by a run that was killed
  // The open file's index now points at a new, empty index file.
  dpclose(f->index_handle);
  f->index_file_entry = nullptr;
  f->index_handle = -1;
  const std::string own = f->name;
  f->name = base;
  const int h = dopenix(f, "w");
  f->name = own;
  if (h < 0 || dxrebuild(f) == 0) {
    error = derrmsg();
    (void)dclose(f);
    remove_file(fresh);
    return false;
  }
  // The new index is written out at the close.
  if (dclose(f) != 1) {
    error = derrmsg();
    remove_file(fresh);
    return false;
  }
  if (had_old) (void)chmod(fresh.c_str(), old.st_mode & 07777);
  if (!sync_file(fresh, error) || !put_in_place(fresh, index, error)) {
    remove_file(fresh);
    return false;
  }
  return true;
}

}  // namespace zdb
