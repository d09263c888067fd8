// dseti: selects the index for the index-order finds. Returns its entry
// size, or -1: 1027 without an index file, 1025 for the primary key of a
// file whose method is not indexed, 1026 for a number the file lacks. After
// a failure no index is current.
#include "d/d.h"
#include "err/derror.h"

int dseti(int index, FileControlBlock* file) {
  if (dcheck(file, kNeedIndexed) == 0) return -1;
  file->current_key_parts = nullptr;
  file->current_index = -1;
  if (index == 0 && file->access_method != kIndexed) {
    dseterr(derr::kPrimaryNotIndexed);
    return -1;
  }
  if (index < 0 || index > file->highest_index) {
    dseterr(derr::kBadIndexNumber);
    return -1;
  }
  return dsetix(file, index);
}
