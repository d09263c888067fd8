// repair: `zdb repair N` is the way out for the damage that zdb's writers
// refuse: it cuts a partial last record off the data file (saying how many
// bytes it removed), makes a missing index file, or one that does not
// agree with the data file, anew from the data file, and then checks N as
// `zdb check` does. The new index is built beside the old one and renamed
// over it once it is on the disk, so a crash leaves one or the other.
// What it did and the check's lines go to the standard output; status 1
// when the check still finds damage.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "beside.h"
#include "commands.h"
#include "d/d.h"
#include "dx/dx.h"
#include "dx/dxcheck.h"
#include "err/derror.h"
#include "file_state.h"

namespace zdb {
namespace {

// Cuts the bytes after the last whole record.
bool cut_partial(const std::string& name, const FileState& s) {
  int fd = ::open(name.c_str(), O_WRONLY);
  bool ok = fd >= 0 && ::ftruncate(fd, s.data_size - s.partial_bytes) == 0 && ::fsync(fd) == 0;
  int saved = errno;
  if (fd >= 0) ::close(fd);
  if (!ok) {
    complain("can't cut the partial record off " + name + ": " + std::strerror(saved));
    return false;
  }
  std::printf("%s: cut a partial last record of %lld bytes\n", name.c_str(), static_cast<long long>(s.partial_bytes));
  return true;
}

// Whether the index file of N needs making anew.
bool index_needs_rebuild(const std::string& name, const FileState& s) {
  if (s.index_missing) return true;
  ReadView view(name, s);
  OpenFile file(view.path().c_str(), "r");
  if (file.get() == nullptr) return false;
  return !dxcheck(file.get()).problems.empty();
}

// Builds N's index anew beside it (through links named for the work, so
// that the open makes a fresh index file of their name) and renames it
// into place.
bool rebuild_index(const std::string& name, bool missing) {
  const std::string work = beside_name(name, "repair");
  auto clean = [&] {
    remove_file(work);
    remove_file(work + ".d");
    remove_file(work + ".i");
  };
  clean();  // what a repair cut short left
  std::string error;
  if (!link_beside(name, work, error) || !link_beside(name + ".d", work + ".d", error)) {
    complain(error);
    clean();
    return false;
  }
  {
    OpenFile file(work.c_str(), "u");
    FileControlBlock* f = file.get();
    if (f == nullptr || dxrebuild(f) == 0) {
      if (f != nullptr) complain(derrmsg());
      clean();
      return false;
    }
    if (dclose(file.release()) != 1) {
      complain(derrmsg());
      clean();
      return false;
    }
  }
  if (!sync_file(work + ".i", error) || !put_in_place(work + ".i", name + ".i", error)) {
    complain(error);
    clean();
    return false;
  }
  clean();
  std::printf("%s.i: %s anew from the data file\n", name.c_str(), missing ? "was missing, made" : "made");
  return true;
}

}  // namespace

int repair_command(int argc, char** argv) {
  if (argc != 2) {
    return wrong_use("repair");
  }
  FileLockHold lock;
  std::string name;
  FileState s;
  if (!start_beside(argv[1], lock, name, s)) return 1;
  bool changed = false;
  if (s.partial_bytes > 0) {
    if (!cut_partial(name, s)) return 1;
    changed = true;
    s = inspect_files(name);
  }
  if (s.has_index_file && index_needs_rebuild(name, s)) {
    if (!rebuild_index(name, s.index_missing)) return 1;
    changed = true;
  }
  if (!changed) std::printf("%s: nothing to repair\n", name.c_str());
  std::string report;
  int status = check_file(name, report);
  std::fputs(report.c_str(), stdout);
  return status;
}

}  // namespace zdb
