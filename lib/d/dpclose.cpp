// dpclose: not written yet.
#include "d/d.h"

int dpclose(int handle) { return -1; }
