// open_file: the scoped open of a data file that the zdb commands share.
#include "commands.h"
#include "err/derror.h"

namespace zdb {

OpenFile::OpenFile(const char* name, const char* mode) : f_(dopen(name, mode)) {
  if (f_ == nullptr) complain(derrmsg());
}

OpenFile::~OpenFile() {
  if (f_ != nullptr) dclose(f_);
}

FileControlBlock* OpenFile::release() {
  FileControlBlock* f = f_;
  f_ = nullptr;
  return f;
}

}  // namespace zdb
