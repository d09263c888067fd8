// dalign: where a field of a type starts in a caller's buffer when the
// previous field ends at offset. Char, boolean and string need no alignment;
// date and time align like 4-byte values; others by their element size.
#include "d/d.h"

int32_t dalign(int32_t offset, int type, int element_size) {
  int alignment;
  switch (type) {
    case kTypeChar:
    case kTypeBoolean:
    case kTypeString: alignment = 1; break;
    case kTypeDate:
    case kTypeTime: alignment = 4; break;
    default: alignment = element_size; break;
  }
  return align(offset, alignment);
}
