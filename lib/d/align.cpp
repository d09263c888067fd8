// align: an offset rounded up to even when the alignment is above 1,
// otherwise the offset unchanged.
#include "d/d.h"

int32_t align(int32_t offset, int alignment) {
  if (alignment > 1 && (offset & 1) != 0) return offset + 1;
  return offset;
}
