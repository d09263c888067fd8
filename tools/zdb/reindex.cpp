// reindex: `zdb reindex N` makes the index file of data file N anew from
// the data file, then checks it. The new index is built in a file of its
// own beside the old one (N.rebuild.i), written out and synced, and renamed
// over N.i only when it is complete and checked; a failure, a signal or a
// kill before that leaves the old index as it was. The data file is never
// changed, and a data file that ends in a partial record is refused (repair
// cuts it off).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "d/d.h"
#include "dx/dx.h"
#include "dx/dxcheck.h"
#include "err/derror.h"
#include "file_state.h"
#include "progress.h"
#include "stop.h"
#include "sys/sysfile.h"

namespace zdb {
namespace {

// The directory part of a path, "." when it has none.
std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Syncs a file (or directory) by path; false with errno.
bool sync_path(const std::string& path, int flags) {
  int fd = sys::file_open(path.c_str(), flags);
  if (fd < 0) return false;
  bool ok = sys::file_sync(fd) == 0;
  int saved = errno;
  sys::file_close(fd);
  errno = saved;
  return ok;
}

// Points the open file's index at a new, empty index file made at
// `base`.i in place of its own. False with the error recorded.
bool use_new_index(FileControlBlock* f, const std::string& base) {
  dpclose(f->index_handle);
  f->index_file_entry = nullptr;
  f->index_handle = -1;
  std::string own = f->name;
  f->name = base;
  int h = dopenix(f, "w");
  f->name = own;
  return h >= 0;
}

}  // namespace

int reindex_command(int argc, char** argv) {
  if (argc != 2) {
    return wrong_use("reindex");
  }
  const std::string name = argv[1];
  // The lock first, then a look at the data file: a partial last record is
  // damage that only repair may cut off, so no index is made over it.
  FileLockHold lock;
  if (!hold_file_lock(name, Use::Change, lock)) return 1;
  const FileState state = inspect_files(data_path_of(name));
  if (state.partial_bytes > 0) {
    complain(refusal_before_open(name, state));
    return 1;
  }
  OpenFile file(name.c_str(), Use::Change, &lock);
  FileControlBlock* f = file.get();
  if (f == nullptr) return 1;
  if (!dhasindex(f)) {
    complain(name + " has no index file");
    return 1;
  }
  const std::string index = f->name + ".i";
  const std::string base = f->name + ".rebuild";
  const std::string fresh = base + ".i";
  struct stat old {};
  const bool had_old = stat(index.c_str(), &old) == 0;
  (void)unlink(fresh.c_str());  // left by a run that was killed
  if (!use_new_index(f, base)) {
    complain(derrmsg());
    dclose(file.release());
    (void)unlink(fresh.c_str());
    return 1;
  }
  // From here every way out removes the new file unless it was renamed.
  struct Fresh {
    std::string path;
    bool keep = false;
    ~Fresh() {
      if (!keep) (void)unlink(path.c_str());
    }
  } made{fresh};

  tools::Progress building("reindex " + name, "records", 0);
  if (dxrebuild(f, [&](int32_t done, int32_t count) {
        building.set_total(static_cast<uint64_t>(count), true);
        building.update(static_cast<uint64_t>(done));
      }) == 0) {
    complain(derrmsg() + std::string(" (the old index is kept)"));
    dclose(file.release());
    return 1;
  }
  building.finish();
  dx::CheckReport rep = check_with_progress(f, "reindex " + name + ": checking");
  for (const std::string& p : rep.problems) complain(name + ".i: " + p);
  // The new index is written out at the close: its failure is the
  // command's failure.
  if (dclose(file.release()) != 1) {
    complain(derrmsg() + std::string(" (the old index is kept)"));
    return 1;
  }
  if (!rep.problems.empty()) {
    complain(name + ": the new index does not check; the old index is kept");
    return 1;
  }
  if (stop_requested()) {
    complain(name + ": " + stopped_by() + "; the old index is kept");
    return 1;
  }
  if (had_old) (void)chmod(fresh.c_str(), old.st_mode & 07777);
  if (!sync_path(fresh, O_RDONLY)) {
    complain("can't sync " + fresh + " [" + std::strerror(errno) + "]; the old index is kept");
    return 1;
  }
  if (std::rename(fresh.c_str(), index.c_str()) != 0) {
    complain("can't rename " + fresh + " to " + index + " [" + std::strerror(errno) + "]; the old index is kept");
    return 1;
  }
  made.keep = true;
  // The rename itself reaches the disk with the directory.
  (void)sync_path(directory_of(index), O_RDONLY | O_DIRECTORY);
  return 0;
}

}  // namespace zdb
