// dt_open: not written yet.
#include "dt/dt.h"

Dictionary* dt_open(const char* name, const char* mode) { return nullptr; }
