// file_lock: whole-file locks for the zdb commands, with --wait.
#include "file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "commands.h"
#include "load_journal.h"
#include "stop.h"
#include "sys/sysfile.h"

namespace zdb {
namespace {

bool g_wait = false;

// The files this process holds locks on, so that a command run inside
// another (a check after a repair) does not meet its own lock: the locks
// belong to their handles, and two handles of one process conflict.
// A fixed table (no allocation: taking a lock never runs out of memory);
// a command holds a handful of locks at most, and one beyond the table is
// simply not known to a command run inside it.
struct Held {
  bool used;
  dev_t dev;
  ino_t ino;
  Use use;
};
constexpr int kHeldMax = 64;
Held g_held[kHeldMax];

// The entry of the file open on fd, or nullptr.
Held* held_entry(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return nullptr;
  for (Held& h : g_held)
    if (h.used && h.dev == st.st_dev && h.ino == st.st_ino) return &h;
  return nullptr;
}

void remember(int fd, Use use) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  for (Held& h : g_held)
    if (!h.used) {
      h = {true, st.st_dev, st.st_ino, use};
      return;
    }
}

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
  const sys::FileLock kind = use == Use::Change ? sys::FileLock::Write : sys::FileLock::Read;
  bool said_waiting = false;
  for (;;) {
    int fd = sys::file_open(path.c_str(), use == Use::Change ? O_RDWR : O_RDONLY);
    if (fd < 0) return -1;
    if (Held* h = held_entry(fd); h != nullptr && (use == Use::Read || h->use == Use::Change)) {
      fd_ = fd;
      nested_ = true;
      return 1;
    }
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
    // A writer that held the file may have put a new file in its place (a
    // compact): the lock must be on the file the path names now, so a lock
    // on the old, unlinked file is let go and the new one opened and
    // locked in turn (still waiting, without saying so again).
    struct stat now {}, st {};
    if (stat(path.c_str(), &now) == 0 && fstat(fd, &st) == 0 && (now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
      sys::file_close(fd);
      continue;
    }
    // A load killed part-way left its journal: the file is put back as it
    // was before that load, before anyone reads it.
    std::string error;
    switch (undo_cut_load(path, error)) {
      case CutLoad::Undone:
        complain(shown + ": a load that was cut short has been undone; the file is as it was before it");
        break;
      case CutLoad::Failed:
        complain(shown + ": a load was cut short and can't be undone yet: " + error);
        sys::file_close(fd);
        return 0;
      default:
        break;
    }
    fd_ = fd;
    remember(fd, use);
    return 1;
  }
}

void FileLockHold::drop() {
  if (fd_ < 0) return;
  if (!nested_) {
    if (Held* h = held_entry(fd_)) h->used = false;
  }
  sys::file_close(fd_);
  fd_ = -1;
  nested_ = false;
}

bool same_file(int a, int b) {
  struct stat sa {}, sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace zdb
