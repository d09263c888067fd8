// dcheck: not written yet.
#include "d/d.h"

int dcheck(FileControlBlock* file, int requirements) { return 0; }
