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

const DataBaseEntry* dbfind(const char* name);
int dbopen(const char* name);
const LogicalFileEntry* dlfind(const char* database_name, const char* logical_name);
FileControlBlock* dlopen(const char* name, const char* mode);
int dlname(const char* name, char* database_name, char* logical_name);
const char* dlbuild(const DataBaseEntry* database, const LogicalFileEntry* logical);
