// dxview: the B-tree engine's view of the current index of an open file.
#pragma once

#include "d/d.h"
#include "dx/dxtree.h"

namespace dx {

// A Tree for the file's current index, its cursor in the file control
// block. False (with 1028 recorded) when no index is current or the index
// file is missing.
bool view_of(FileControlBlock* file, Tree* t);

}  // namespace dx
