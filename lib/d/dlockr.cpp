// dlockr: index region locks. Always granted: returns 0 without any effect.
// Whole-file locks (dlockf) already keep other processes off a file that is
// being changed.
#include "d/d.h"

int dlockr(FileControlBlock* file, int lock, int64_t offset, long length) { return 0; }
