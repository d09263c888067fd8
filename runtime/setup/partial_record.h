// partial_record: the bytes after the last whole record of an open data
// file. A file cut inside a record (a program killed while it appended, a
// copy cut short) is read to its last whole record, but a record added to
// it would be written over the piece, out of step with the file's index
// files: such a file is not to be changed until `zdb repair' cuts the
// piece off.
#pragma once

#include <cstdint>

struct FileControlBlock;

// The number of bytes after the data file's last whole record: 0 for a
// file of whole records, or when its size cannot be looked at (its own
// reads and writes then say why).
int64_t partial_record_bytes(const FileControlBlock* file);
