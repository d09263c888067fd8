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

OpenFile::OpenFile(const char* name, Use use) : f_(nullptr) {
  if (use == Use::Change) arm_stop_signals();
  DataName dn;
  if (!resolve_data_name(name, use, dn)) {
    complain(derrmsg());
    return;
  }
  int held = lock_.take(dn.path, name, use);
  if (held == 0) return;
  const int lock_errno = errno;
  FileControlBlock* f = dlopen(dn.open_name.c_str(), use == Use::Change ? "u" : "r");
  if (f == nullptr) {
    complain(derrmsg());
    return;
  }
  (void)derror();  // a failed lookup of a plain name as a logical name
  if (held < 0) {
    complain(std::string(name) + ": can't lock it [" + std::strerror(lock_errno) + "]");
    dclose(f);
    return;
  }
  if (!same_file(lock_.handle(), f->data_handle)) {
    complain(std::string(name) + ": the file was replaced while it was being opened; try again");
    dclose(f);
    return;
  }
  f_ = f;
}

OpenFile::~OpenFile() {
  if (f_ != nullptr) dclose(f_);
  lock_.drop();
}

FileControlBlock* OpenFile::release() {
  FileControlBlock* f = f_;
  f_ = nullptr;
  return f;
}

}  // namespace zdb
