// index_beside: a data file's index made beside the old one and renamed
// over it.
#include "index_beside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "beside.h"
#include "d/d.h"
#include "dx/dx.h"
#include "err/derror.h"
#include "sys/sysfile.h"

namespace zdb {

bool open_index_beside(FileControlBlock* f, bool copy, std::string& error) {
  const std::string base = f->name + ".rebuild";
  const std::string fresh = base + ".i";
  (void)unlink(fresh.c_str());  // left by a run that was killed
  if (copy && !copy_file(f->name + ".i", fresh, error)) {
    remove_file(fresh);
    return false;
  }
  // Nothing of the old index has been changed: closing its handle writes
  // nothing to it.
  dpclose(f->index_handle);
  f->index_file_entry = nullptr;
  f->index_handle = -1;
  const std::string own = f->name;
  f->name = base;
  const int h = dopenix(f, copy ? "u" : "w");
  f->name = own;
  if (h < 0) {
    error = derrmsg();
    remove_file(fresh);
    return false;
  }
  return true;
}

bool put_index_beside_in_place(FileControlBlock* f, bool rebuild, std::string& error, bool (*stop)()) {
  const std::string index = f->name + ".i";
  const std::string fresh = f->name + ".rebuild.i";
  const std::string data = f->name;
  struct stat old {};
  const bool had_old = stat(index.c_str(), &old) == 0;
  if (rebuild && dxrebuild(f, {}, 0, [stop] { return stop != nullptr && stop(); }) == 0) {
    error = stop != nullptr && stop() ? std::string() : derrmsg();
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
  if (!sync_file(data, error) || !sync_file(fresh, error)) {
    remove_file(fresh);
    return false;
  }
  if (stop != nullptr && stop()) {
    error.clear();
    remove_file(fresh);
    return false;
  }
  if (!put_in_place(fresh, index, error)) {
    remove_file(fresh);
    return false;
  }
  return true;
}

}  // namespace zdb
