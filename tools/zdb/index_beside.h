// index_beside: makes the index file of an open data file anew from its
// records, beside the old one, and puts it in place: built in N.rebuild.i
// (the name `zdb reindex' builds in and clears), written out at the close,
// synced, and renamed over N.i. A failure or a kill before the rename
// leaves the old index as it was, which `zdb reindex' mends.
#pragma once

#include <string>

struct FileControlBlock;

namespace zdb {

// Builds the index of f beside its own and closes f (always, also on a
// failure). True when the new index is in place; false with the reason.
bool rebuild_index_and_close(FileControlBlock* f, std::string& error);

}  // namespace zdb
