// dixadd: inserts the current record's entries (from the record buffer,
// with the current record number) into every index of the index file.
// Returns 1, or 0 with the error recorded (1028 when an entry is already
// there). A failure part-way removes the entries already made, so the
// indexes are as they were.
#include "d/d.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "dx/dxsaved.h"
#include "err/derror.h"

int dixadd(FileControlBlock* file) {
  dx::SavedIndex saved(file);
  int list[dx::kMaxIndexes];
  int n = dixlist(file, list);
  uint8_t entry[dx::kBlockSize];
  for (int k = 0; k < n; ++k) {
    if (dix(file, list[k], file->current_record, entry) < 0) return 0;
    int res = dxinsert(file, entry);
    if (res == 1) continue;
    if (res == -1) dseterr(derr::kIndexInconsistent, file->name.c_str(), list[k]);
    for (int j = k - 1; j >= 0; --j)
      if (dix(file, list[j], file->current_record, entry) > 0) (void)dxdelete(file, entry);
    return 0;
  }
  return 1;
}
