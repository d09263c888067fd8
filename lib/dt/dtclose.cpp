// dtclose: frees a dictionary with its field and index tables; nullptr is ignored.
#include "dt/dt.h"

void dtclose(Dictionary* dict) { delete dict; }
