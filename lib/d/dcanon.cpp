// dcanon: not written yet.
#include "d/d.h"

bool dcanon(const char* path, std::string& out) { return false; }
