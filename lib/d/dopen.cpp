// dopen: not written yet.
#include "d/d.h"

FileControlBlock* dopen(const char* path, const char* mode) { return nullptr; }
