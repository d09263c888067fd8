// beside: making new files beside a data file's own and putting them in
// place, as `zdb repair` and `zdb compact` do so that a crash at any moment
// leaves either the old files or the new ones: each new file is written
// and synced under a name of its own, then renamed over the old one, and
// the directory is synced.
#pragma once

#include <string>

#include "file_lock.h"
#include "file_state.h"

namespace zdb {

// The start of a command that makes N's files anew beside them: takes the
// lock for changes on given (a path or a logical name), sets name to the
// path of its data file and s to what its files show. False, said on the
// error output, when the lock is refused or N is no data file with a
// dictionary.
bool start_beside(const std::string& given, FileLockHold& lock, std::string& name, FileState& s);

// The name of N's work files: N followed by a suffix of the command's.
std::string beside_name(const std::string& name, const std::string& what);

// Writes what the system still holds of the file to the disk.
bool sync_file(const std::string& path, std::string& error);

// Starts writing what the system holds of the open file to the disk,
// without waiting, so that a sync_file later has less to wait for.
void start_writeback(int fd);

// Renames from over to, then syncs the directory of to.
bool put_in_place(const std::string& from, const std::string& to, std::string& error);

// Makes link a symbolic link to target, which lies in the same directory.
bool link_beside(const std::string& target, const std::string& link, std::string& error);

// Copies a whole file to a new one.
bool copy_file(const std::string& from, const std::string& to, std::string& error);

// Removes a file, if it is there.
void remove_file(const std::string& path);

}  // namespace zdb
