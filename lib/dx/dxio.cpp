// dxio: reads or writes one block of the index file through the block
// cache. Returns 1, or 0 with the error recorded (1028 for a block outside
// the file, 1018 for a failed transfer).
#include "dx/dx.h"
#include "dx/dxview.h"
#include "err/derror.h"

int dxio(FileControlBlock* file, int32_t block, uint8_t* buf, int write) {
  dx::Tree t;
  t.fd = file->index_handle;
  t.index = file->current_index;
  t.name = file->name.c_str();
  if (t.fd < 0) {
    dseterr(derr::kNotIndexed, file->name.c_str());
    return 0;
  }
  return write != 0 ? dx::write_block(t, block, buf) : dx::read_raw(t, block, buf);
}
