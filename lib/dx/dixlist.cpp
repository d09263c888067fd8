// dixlist: the indexes held in a file's index file, in the order the dix
// routines walk them: index 0 first for the indexed method, then 1 to the
// highest index number. Returns how many (0 without an index file).
#include "d/d.h"
#include "dx/dx.h"

namespace {
constexpr uint16_t kMethodIndexed = 5;
}

int dixlist(const FileControlBlock* file, int* out) {
  if (!dhasindex(file)) return 0;
  int n = 0;
  if (file->access_method == kMethodIndexed && file->highest_index >= 0) out[n++] = 0;
  for (int i = 1; i <= file->highest_index && i < 127; ++i) out[n++] = i;
  return n;
}
