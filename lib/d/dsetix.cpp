// dsetix: not written yet.
#include "d/d.h"

int dsetix(FileControlBlock* file, int index) { return -1; }
