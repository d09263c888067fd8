// dunlockf: not written yet.
#include "d/d.h"

int dunlockf(FileControlBlock* file) { return 1; }
