// tlfile: writes the file-opened record of a logged data file: its data
// base and logical names and its identity in this run's log. Returns 1
// (also when the file is not logged: nothing is written), or 0 with the
// error recorded.
#include <algorithm>
#include <cstring>

#include "d/d.h"
#include "tl/tl.h"
#include "tl/tlformat.h"
#include "tl/tlstate.h"

int tlfile(FileControlBlock* file, int record_type) {
  if (dcheck(file, 0) == 0) return 0;
  if (!tlstate().logging || file->log_flag == 0) return 1;
  if (tllock() == 0) return 0;
  tlhead(record_type);
  uint8_t block[tlf::kFileBlockBytes] = {};
  // Names longer than their 32 bytes are cut; shorter ones zero-padded.
  std::memcpy(block + tlf::kFileBase, file->database_name.data(),
              std::min(file->database_name.size(), tlf::kNameBytes));
  std::memcpy(block + tlf::kFileLogical, file->logical_name.data(),
              std::min(file->logical_name.size(), tlf::kNameBytes));
  tlf::put32(block + tlf::kFileIdentity, tlidentity(file));
  tlsize(static_cast<int>(sizeof block));
  tlput(block, sizeof block);
  tlsize(0);
  return tlunlock();
}
