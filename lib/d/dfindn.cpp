// dfindn: the next active record in record-number order after the current
// one (from the current one when no record is current). Returns its
// number, or -1 (1011 past the last record, which cancels the sequence).
// A hashed file's slots past the end of its data file were never written,
// so the walk ends there rather than reading every slot its dictionary
// claims (up to 2^31 on a damaged dictionary).
#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"

int32_t dfindn(uint8_t* buffer, FileControlBlock* file) {
  if (dcheck(file, kNeedRead) == 0 || dcheckseq(file) == 0) return -1;
  int32_t n = file->current_record;
  if (file->current_flag != 0) ++n;
  file->current_flag = 0;
  for (; n > 0; ++n) {
    // Checked above: nothing in the walk closes a file.
    int32_t count = dnrec_checked(file);
    if (count < 0 || n > count) break;
    if (dget_checked(buffer, n, file) > 0) {
      (void)derror();
      return n;
    }
    if (derror() == derr::kBadRecordNumber && file->access_method == kHashed) break;
    if (n == INT32_MAX) break;
  }
  dseterr(derr::kEof);
  file->current_record = -1;
  return -1;
}
