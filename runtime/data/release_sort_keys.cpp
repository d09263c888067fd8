// release_sort_keys: the sort key list of a file goes. Nothing makes one
// before SELECT sorts; its builder gives it back here.
#include "data/selection_state.h"

void release_sort_keys(FileSymbol& f) { f.sort_keys = nullptr; }
