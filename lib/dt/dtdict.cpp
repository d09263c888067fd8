// dtdict: not written yet.
#include "dt/dt.h"

Dictionary* dtdict(FileControlBlock* file) { return nullptr; }
