// dbstate: what the directory routines share inside the library: the
// current data base, the entries that dbfind and dlfind keep to spare
// repeated lookups, the bounded text helpers for the stored name and path
// fields (which need no terminator when they are full), and the lookup of
// one entry in a directory file.
#pragma once

#include <cstddef>

#include "db/db.h"

struct FileControlBlock;

namespace db {

// The current data base (first byte zero until dbopen sets it), the last
// data base found and the last logical file found. They live for the run.
DataBaseEntry& current_database();
DataBaseEntry& kept_database();
LogicalFileEntry& kept_logical_file();

// True when the stored field of width bytes holds exactly text (a field
// that is full has no terminator; a shorter text is followed by a zero).
bool field_equals(const char* field, size_t width, const char* text);

// True when the stored field of width bytes has a terminator within it.
bool field_terminated(const char* field, size_t width);

// Copies the text of a stored field of width bytes (at most width
// characters, stopping at a zero) into out, which holds width + 1 bytes.
void field_text(const char* field, size_t width, char* out);

// Closes a file that was only read, or whose open by logical name failed,
// keeping in the error record what was there before the close: a failing
// close then cannot replace the error that matters to the caller.
void close_keeping_error(FileControlBlock* file);

// Looks up the entry whose key the caller has put into entry in the
// directory file `file` ("dbase" or "lfile", below tesradir of "dbase").
// The directory file is opened for reading and closed again. Returns 1 when
// the record was found (entry then holds it), 0 when it was not (entry is
// undefined), or -1 with the error recorded when the directory file cannot
// be opened or its records are not entry_size bytes (1006).
int directory_find(const char* file, void* entry, size_t entry_size);

}  // namespace db
