// db: data base directories and logical file names. A data file can be named
// by a plain path, by a logical file name of the current data base, or as
// database~logical. The data base directory ("dbase") and the logical file
// directory ("lfile") are ordinary library data files kept below the
// library directory; their records are read without a field list, so the
// entries below are the stored data parts, byte for byte.
//
// Results of tesradir and dlbuild live in buffers that the next call of the
// same routine overwrites. Failing routines return nullptr or -1 and record
// the error (derror.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct FileControlBlock;

// Stored widths. DO NOT CHANGE: the layouts of the directory files.
inline constexpr size_t kDbNameWidth = 32;
inline constexpr size_t kDbDirectoryWidth = 45;
inline constexpr size_t kDbLogPathWidth = 71;
inline constexpr size_t kLfPathWidth = 71;

// One record of the data base directory (212 bytes).
struct DataBaseEntry {
  char name[32];        // zero-terminated when shorter
  char reserved[64];    // not interpreted
  char directory[45];   // directory of the data base's files
  char log_path[71];    // transaction log file; empty: no log
};
static_assert(sizeof(DataBaseEntry) == 212);

// One record of the logical file directory (200 bytes).
struct LogicalFileEntry {
  char database_name[32];
  char logical_name[32];
  char reserved[64];    // not interpreted
  char path[71];        // data file without extension; absolute when it
                        // begins with / or a backslash
  uint8_t log_flag;     // non-zero: changes are logged
};
static_assert(sizeof(LogicalFileEntry) == 200);

// The library directory (TESRA when set and not empty, else "/tesra/lib",
// read once), alone when name is nullptr, otherwise followed by name with one
// "/" between them unless the directory ends with "/" or name begins with
// "/".
const char* tesradir(const char* name = nullptr);

// Test seam: forget the library directory read by tesradir, so that the next
// call reads TESRA again.
void tesradir_reset();

// The data base directory's entry for a data base, or for the data base
// named by DBASE when name is nullptr or empty. The entry is kept: a second
// lookup of the same name returns it without reading the directory again;
// it stays valid until a lookup of another name. nullptr with 1037 (no name
// and DBASE not set or empty), 1042 (not in the directory, or a name longer
// than the stored 32 characters), 1006 (the directory's records are not 212
// bytes, or the entry found is damaged: a path without its terminator), or
// the error of opening the directory.
const DataBaseEntry* dbfind(const char* name);

// Makes the data base (DBASE when name is nullptr or empty) the current one
// and opens its transaction log when it names one. 0, or -1 with the error
// of dbfind or of the log.
int dbopen(const char* name);

// The logical file directory's entry for logical_name of database_name (the
// data base of dbfind(nullptr) when nullptr or empty). Kept like dbfind's
// entry. nullptr with 1038 (not in the directory, or a name longer than the
// stored 32 characters), 1006 (the directory's records are not 200 bytes,
// or the entry found has a path without its terminator), the error of
// dbfind or the error of opening the directory.
const LogicalFileEntry* dlfind(const char* database_name, const char* logical_name);

// Opens a data file named by a plain path, by a logical file name of the
// current data base (chosen from DBASE on first use), or as
// database~logical, in a mode of dopen. A plain name that is no logical file
// name is opened with dopen, and the failed lookup (1037, 1038, ...) stays
// pending even when that open succeeds. nullptr with the error recorded:
// 1043, 1044 (a local dictionary NAME.d next to a logical file name), the
// errors of the lookups, of dopen, or of the log; a file whose log cannot be
// written is closed again.
FileControlBlock* dlopen(const char* name, const char* mode);

// Splits database~logical into database_name and logical_name, each a
// buffer of kDbNameWidth bytes (the parts are at most 31 characters). An
// empty data base part gives the data base of DBASE. 0, or -1 with 1043
// (no ~, a / or backslash, 70 or more characters, a part of 32 or more) or
// the error of dbfind.
int dlname(const char* name, char* database_name, char* logical_name);

// The physical path of a logical file: its own path when it begins with /
// or a backslash, else the data base's directory, "/" and its path. Reads
// the stored fields only within their widths. The result lives in a buffer
// that the next call overwrites.
const char* dlbuild(const DataBaseEntry* database, const LogicalFileEntry* logical);

// Test seam: forget the current data base and the entries kept by dbfind
// and dlfind, as at the start of a run.
void dbreset();
