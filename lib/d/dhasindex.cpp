// dhasindex: true when a file has an index file (indexed access method, or
// at least one secondary index).
#include "d/d.h"

bool dhasindex(const FileControlBlock* file) {
  return file->access_method == kIndexed || file->highest_index > 0;
}
