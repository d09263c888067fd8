// dpopen: not written yet.
#include "d/d.h"

PhysicalFile* dpopen(const char* path, int share) { return nullptr; }
