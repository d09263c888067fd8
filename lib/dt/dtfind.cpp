// dtfind: not written yet.
#include "dt/dt.h"

const FieldEntry* dtfind(const Dictionary* dict, const char* name) { return nullptr; }
