// clrb: sets n bytes of an area to zero.
#include "d/d.h"

#include <cstring>

void clrb(void* area, size_t n) {
  if (n > 0) std::memset(area, 0, n);
}
