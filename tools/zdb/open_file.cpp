// open_file: the scoped open of a data file that the zdb commands share,
// with the whole-file lock of the commands that read or change it.
#include <cerrno>
#include <cstring>

#include "commands.h"
#include "data_name.h"
#include "db/db.h"
#include "err/derror.h"
#include "stop.h"

namespace zdb {

OpenFile::OpenFile(const char* name, const char* mode) : f_(dopen(name, mode)) {
  if (f_ == nullptr) complain(derrmsg());
}

std::string data_path_of(const std::string& name) {
  DataName dn;
  ErrorRecord before = derrsave();
  bool ok = resolve_data_name(name, Use::Read, dn);
  derrrestore(before);
  return ok ? dn.path : name;
}

OpenFile::OpenFile(const char* name, Use use, FileLockHold* held) : f_(nullptr) {
  if (use == Use::Change) arm_stop_signals();
  DataName dn;
  if (!resolve_data_name(name, use, dn)) {
    complain(derrmsg());
    return;
  }
  FileLockHold* lock = held != nullptr ? held : &lock_;
  int taken = lock->handle() >= 0 ? 1 : lock->take(dn.path, name, use);
  if (taken == 0) return;
  const int lock_errno = errno;
  FileControlBlock* f = dlopen(dn.open_name.c_str(), use == Use::Change ? "u" : "r");
  if (f == nullptr) {
    complain(derrmsg());
    return;
  }
  (void)derror();  // a failed lookup of a plain name as a logical name
  if (taken < 0) {
    complain(std::string(name) + ": can't lock it [" + std::strerror(lock_errno) + "]");
    dclose(f);
    return;
  }
  if (!same_file(lock->handle(), f->data_handle)) {
    complain(std::string(name) + ": the file was replaced while it was being opened; try again");
    dclose(f);
    return;
  }
  f_ = f;
}

bool hold_file_lock(const std::string& name, Use use, FileLockHold& hold) {
  DataName dn;
  if (!resolve_data_name(name, use, dn)) {
    (void)derror();  // the command's own open says why
    return true;
  }
  return hold.take(dn.path, name, use) != 0;
}

OpenFile::~OpenFile() {
  // Run while a failed allocation unwinds the command too: a close that
  // itself runs out of memory must not end the program before the one line
  // about the first failure is said.
  try {
    if (f_ != nullptr) dclose(f_);
  } catch (...) {
  }
  lock_.drop();
}

FileControlBlock* OpenFile::release() {
  FileControlBlock* f = f_;
  f_ = nullptr;
  return f;
}

ReadOpen::ReadOpen(const std::string& given) {
  if (!hold_file_lock(given, Use::Read, lock_)) return;
  path_ = data_path_of(given);
  state_ = inspect_files(path_);
  view_.emplace(path_, state_);
  if (view_->path().empty()) {
    complain(view_->error());
    return;
  }
  file_.emplace(view_->path().c_str(), "r");
}

}  // namespace zdb
