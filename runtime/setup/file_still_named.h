// file_still_named: whether an open data file's handles are still the
// files its paths name. Another program may put a new file in the place of
// an open one (zdb compact renames its rewritten data and index files over
// the old ones); a lock taken after that would be a lock on the old,
// unlinked file, and what is written through it would be lost.
#pragma once

struct FileControlBlock;

// True when the data file's handle, and its index file's when it has one,
// are the files that their paths name now (or a path cannot be looked at:
// the file's own reads and writes then say why).
bool file_still_named(const FileControlBlock* file);
