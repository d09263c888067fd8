// dtables: the two process-wide lists of the d family: the open data files
// (FileControlBlock, newest first) and the shared operating-system files
// (PhysicalFile, newest first). Private to the library.
#pragma once

#include "d/d.h"

FileControlBlock*& open_files();
PhysicalFile*& physical_files();

// True when file is in the open-file list.
bool is_open_file(const FileControlBlock* file);

// True when entry is in the shared-file table.
bool is_physical_file(const PhysicalFile* entry);

// To be called whenever a member leaves either list: the membership tests
// forget the members they remember.
void forget_seen_members();
