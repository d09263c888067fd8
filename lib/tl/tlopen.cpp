// tlopen: opens the transaction log for appending. Placeholder until the
// log writer lands: accepts every path and writes nothing.
#include "tl/tl.h"

int tlopen(const char* path) {
  (void)path;
  return 1;
}
