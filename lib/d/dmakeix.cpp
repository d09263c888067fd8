// dmakeix: not written yet.
#include "d/d.h"

int dmakeix(const char* index_path) { return 0; }
