// dxrebuild: makes the index file anew from the data file: the file is cut
// back to its empty header of two zero blocks, then every active record's
// entries are inserted. Returns 1, or 0 with the error recorded.
#include <cerrno>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxcache.h"
#include "dx/dxnode.h"
#include "err/derror.h"
#include "sys/sysfile.h"

int dxrebuild(FileControlBlock* file, const std::function<void(int32_t, int32_t)>& progress) {
  if (dcheck(file, kNeedWrite | kNeedIndexed) == 0) return 0;
  std::string path = file->name + ".i";
  std::vector<uint8_t> zeros(2 * dx::kBlockSize, 0);
  if (sys::file_truncate(file->index_handle, 0) != 0 ||
      dx::index_cache().write(file->index_handle, zeros.data(), zeros.size(), 0) !=
          static_cast<long>(zeros.size())) {
    dseterr(derr::kCantMakeIndex, path.c_str(), errno);
    return 0;
  }
  int32_t saved_record = file->current_record;
  int16_t saved_flag = file->current_flag;
  int ok = 1;
  int32_t count = dnrec(file);
  if (count < 0) return 0;  // the records cannot be counted: 1018 pending
  for (int32_t r = 1; r <= count && ok; ++r) {
    if (progress) progress(r - 1, count);
    if (dread(file, r) == 0) {
      (void)derror();
      continue;
    }
    if (file->record_buffer[0] != kStatusActive) continue;
    file->current_record = r;
    ok = dixadd(file);
  }
  file->current_record = saved_record;
  file->current_flag = saved_flag;
  file->cursor_block = 0;
  file->cursor_position = -1;
  return ok;
}
