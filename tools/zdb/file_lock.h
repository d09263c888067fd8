// file_lock: the whole-file locks of the zdb commands. A command that
// changes a data file holds the writer's lock on it for its whole run; one
// that only reads holds a shared lock, so it never reads a file in the
// middle of another process's change. Another holder makes the command
// refuse at once with one line naming the file and the reason, or, with
// --wait, wait until the file is free.
//
// The lock is held on a handle of its own, opened on the data file before
// the library opens it, so the library reads the file only once the lock is
// held. The locks are the same advisory locks that the library's dlockf
// takes, so zdb and zar keep out of each other's way.
#pragma once

#include <string>

namespace zdb {

// What a command does with a data file.
enum class Use { Read, Change };

// --wait: wait for a lock instead of refusing (set from the command line).
void set_lock_wait(bool wait);
bool lock_wait();

class FileLockHold {
 public:
  FileLockHold() = default;
  ~FileLockHold() { drop(); }
  FileLockHold(const FileLockHold&) = delete;
  FileLockHold& operator=(const FileLockHold&) = delete;

  // Takes the lock for use on the data file at path; shown names the file
  // in messages. Returns 1 when it is held; 0 when it was refused or the
  // wait was interrupted (the reason has been said); -1 when the file
  // cannot be opened (errno set, nothing said: the library's open that
  // follows names the reason).
  int take(const std::string& path, const std::string& shown, Use use);

  // The handle the lock is held on, -1 when none.
  int handle() const { return fd_; }

  // Lets the lock go (closing its handle).
  void drop();

 private:
  int fd_ = -1;
  bool nested_ = false;  // this process held a lock on the file already
};

// Takes the lock for use on the data file that name (a path, a logical
// file name or database~logical) stands for, for a command that opens the
// file's parts itself. False when it was refused (the reason has been
// said); true when it is held, and also when the file cannot be opened
// (the command's own open then says why). A lock this process already
// holds on the file (a command run inside another) serves again.
bool hold_file_lock(const std::string& name, Use use, FileLockHold& hold);

// The path of the data file that name stands for (name itself when it is
// a path, or a logical name that cannot be looked up).
std::string data_path_of(const std::string& name);

// True when the two handles are open on the same file.
bool same_file(int a, int b);

}  // namespace zdb
