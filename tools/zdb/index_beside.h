// index_beside: points an open data file at a new index file beside its
// own, N.rebuild.i (the name `zdb reindex' builds in and clears), and puts
// that index in place when the work on it is done: written out at the
// close, synced (the data file first, so that the index never names a
// record the disk does not hold), and renamed over N.i. A failure or a kill
// before the rename leaves the old index as it was.
#pragma once

#include <string>

struct FileControlBlock;

namespace zdb {

// Makes N.rebuild.i, a copy of N.i when copy is set, else an empty index
// file, and makes it the index file of f. False with the reason (f then
// has no index file open; close it).
bool open_index_beside(FileControlBlock* f, bool copy, std::string& error);

// With rebuild, builds the index anew from the records first; then closes
// f (always, also on a failure) and puts its index file in place of N.i.
// stop, when given, is asked during the rebuild and last before the
// rename: true keeps the old index and gives false with error empty. True when the new index is in
// place; false with the reason, N.rebuild.i removed.
bool put_index_beside_in_place(FileControlBlock* f, bool rebuild, std::string& error, bool (*stop)() = nullptr);

}  // namespace zdb
