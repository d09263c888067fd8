// dlockf: not written yet.
#include "d/d.h"

int dlockf(FileControlBlock* file) { return 0; }
