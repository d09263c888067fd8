// dblist: not written yet.
#include "d/d.h"

int32_t dblist(const char* const* names, FileControlBlock* file) { return -1; }
