// dopenix: not written yet.
#include "d/d.h"

int dopenix(FileControlBlock* file, const char* mode) { return -1; }
