// dseti: not written yet.
#include "d/d.h"

int dseti(int index, FileControlBlock* file) { return -1; }
