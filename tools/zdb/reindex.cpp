// reindex: `zdb reindex N` makes the index file of data file N anew from
// the data file, then checks it.
#include <cstdio>
#include <string>

#include "commands.h"
#include "d/d.h"
#include "dx/dx.h"
#include "dx/dxcheck.h"
#include "err/derror.h"

namespace zdb {

int reindex_command(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zdb reindex N\n", stderr);
    return 1;
  }
  OpenFile file(argv[1], "u");
  FileControlBlock* f = file.get();
  if (f == nullptr) return 1;
  if (!dhasindex(f)) {
    complain(std::string(argv[1]) + " has no index file");
    return 1;
  }
  if (dxrebuild(f) == 0) {
    complain(derrmsg());
    return 1;
  }
  dx::CheckReport rep = dxcheck(f);
  for (const std::string& p : rep.problems) complain(std::string(argv[1]) + ".i: " + p);
  // The new index is written out at the close: its failure is the
  // command's failure.
  if (dclose(file.release()) != 1) {
    complain(derrmsg());
    return 1;
  }
  return rep.problems.empty() ? 0 : 1;
}

}  // namespace zdb
