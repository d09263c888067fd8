// dcheckseq: the check of the next-finds that a sequence is running.
// Returns 1, or 0 with 1033 when an earlier failure cancelled it (the
// current record number stays -1).
#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"

int dcheckseq(FileControlBlock* file) {
  if (file->current_record >= 0) return 1;
  dseterr(derr::kSequenceCancelled);
  file->current_record = -1;
  return 0;
}
