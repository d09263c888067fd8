// dclose: not written yet.
#include "d/d.h"

int dclose(FileControlBlock* file) { return -1; }
