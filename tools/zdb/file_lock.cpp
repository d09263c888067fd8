// file_lock: whole-file locks for the zdb commands, with --wait.
#include "file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "commands.h"
#include "stop.h"
#include "sys/sysfile.h"

namespace zdb {
namespace {

bool g_wait = false;

std::string holder_text(sys::FileLock holder) {
  return holder == sys::FileLock::Read ? "another process is reading it" : "another process is changing it";
}

void pause_a_little() {
  struct timespec t {0, 20 * 1000 * 1000};
  nanosleep(&t, nullptr);
}

}  // namespace

void set_lock_wait(bool wait) { g_wait = wait; }
bool lock_wait() { return g_wait; }

int FileLockHold::take(const std::string& path, const std::string& shown, Use use) {
  drop();
  int fd = sys::file_open(path.c_str(), use == Use::Change ? O_RDWR : O_RDONLY);
  if (fd < 0) return -1;
  const sys::FileLock kind = use == Use::Change ? sys::FileLock::Write : sys::FileLock::Read;
  bool said_waiting = false;
  while (sys::file_lock(fd, kind) != 0) {
    const int e = errno;
    if (e != EAGAIN && e != EACCES) {
      complain(shown + ": can't lock it [" + std::strerror(e) + "]");
      sys::file_close(fd);
      return 0;
    }
    const std::string who = holder_text(sys::file_lock_conflict(fd, kind));
    if (!g_wait) {
      complain(shown + ": locked: " + who + " (--wait waits until it is done)");
      sys::file_close(fd);
      return 0;
    }
    if (!said_waiting) {
      complain(shown + ": waiting: " + who);
      said_waiting = true;
    }
    if (stop_requested()) {
      complain(shown + ": " + stopped_by() + " while waiting for the lock; nothing changed");
      sys::file_close(fd);
      return 0;
    }
    pause_a_little();
  }
  fd_ = fd;
  return 1;
}

void FileLockHold::drop() {
  if (fd_ >= 0) sys::file_close(fd_);
  fd_ = -1;
}

bool same_file(int a, int b) {
  struct stat sa {}, sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace zdb
