// dxkeycmp: compares two entries of the current index by key, then (when
// asked) by record number. Returns negative, 0 or positive.
#include "dx/dx.h"
#include "dx/dxview.h"

int dxkeycmp(FileControlBlock* file, const uint8_t* a, const uint8_t* b, int with_recno) {
  dx::Tree t;
  if (!dx::view_of(file, &t)) return 0;
  return dx::compare(t, a, b, with_recno != 0);
}
