// tlimage: writes a before image, an after image or the file-closed record
// of a logged data file. An image is the data part of the record buffer,
// under the current record number. Returns 1 (also when the file is not
// logged: nothing is written), or 0 with the error recorded.
#include <algorithm>

#include "d/d.h"
#include "tl/tl.h"
#include "tl/tlformat.h"
#include "tl/tlstate.h"

int tlimage(FileControlBlock* file, int operation, int record_type) {
  if (dcheck(file, 0) == 0) return 0;
  if (!tlstate().logging || file->log_flag == 0) return 1;
  if (tllock() == 0) return 0;
  tlhead(record_type);
  const bool closing = record_type == kLogFileClosed;
  uint8_t block[tlf::kImageBytes] = {};
  block[tlf::kImageOperation] = static_cast<uint8_t>(operation);
  tlf::put32(block + tlf::kImageFile, tlidentity(file));
  tlf::put32(block + tlf::kImageRecord, static_cast<uint32_t>(closing ? 0 : file->current_record));
  tlsize(static_cast<int>(sizeof block));
  tlput(block, sizeof block);
  if (closing) {
    tlsize(0);
  } else {
    size_t from = std::min<size_t>(file->data_offset, file->record_buffer.size());
    tlsize(static_cast<int>(file->record_buffer.size() - from));
    tlput(file->record_buffer.data() + from, file->record_buffer.size() - from);
  }
  return tlunlock();
}
