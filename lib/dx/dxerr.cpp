// dxerr: how the B-tree engine records a damaged index or a failed block
// transfer.
#include <string>

#include "dx/dxtree.h"
#include "err/derror.h"

namespace dx {

int damaged(const Tree& t) {
  dseterr(derr::kIndexInconsistent, t.name, t.index);
  return 0;
}

int io_failed(const Tree& t, int err) {
  std::string path = std::string(t.name) + ".i";
  dseterr(derr::kIoError, path.c_str(), err);
  return 0;
}

}  // namespace dx
