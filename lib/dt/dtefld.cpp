// dtefld: not written yet.
#include "dt/dt.h"

int dtefld(const Dictionary* dict, const char* name) { return -1; }
