// files: buffered writing, unnamed temporary files, and the output that
// replaces its file only once it is complete.
#include "files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zsort {
namespace {

constexpr size_t kWriteBuffer = size_t(1) << 20;

// The name of the output being written, for the interrupt handler.
char g_pending[PATH_MAX + 64];
volatile sig_atomic_t g_pending_set = 0;

void on_interrupt(int sig) {
  if (g_pending_set) unlink(g_pending);
  signal(sig, SIG_DFL);
  raise(sig);
}

void guard_pending(const std::string& name) {
  if (name.size() >= sizeof g_pending) return;
  std::memcpy(g_pending, name.c_str(), name.size() + 1);
  g_pending_set = 1;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // ignored stays ignored
    struct sigaction act = {};
    act.sa_handler = on_interrupt;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
  }
}

void unguard_pending() { g_pending_set = 0; }

// Holds the interrupts back while a name comes or goes together with the
// handler's knowledge of it; they are taken when it ends. Only the calling
// thread runs then.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string quoted(const std::string& name) { return "`" + name + "'"; }

std::string with_reason(const std::string& text, int error_number) {
  return text + ": " + std::strerror(error_number);
}

Writer::Writer(int fd, std::string name) : fd_(fd), name_(std::move(name)), buffer_(new char[kWriteBuffer]) {}

bool Writer::write_out(const char* bytes, size_t count, std::string* why) {
  while (count > 0) {
    ssize_t n = ::write(fd_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *why = with_reason("write error on " + name_, n < 0 ? errno : ENOSPC);
      return false;
    }
    bytes += n, count -= size_t(n), written_ += uint64_t(n);
  }
  return true;
}

bool Writer::put(const char* bytes, size_t count, std::string* why) {
  if (used_ + count > kWriteBuffer) {
    if (!flush(why)) return false;
    if (count >= kWriteBuffer) return write_out(bytes, count, why);
  }
  std::memcpy(buffer_.get() + used_, bytes, count);
  used_ += count;
  return true;
}

bool Writer::flush(std::string* why) {
  size_t n = used_;
  used_ = 0;
  return write_out(buffer_.get(), n, why);
}

ssize_t read_at(int fd, char* into, size_t count, uint64_t offset) {
  for (;;) {
    ssize_t n = pread(fd, into, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

std::string temporary_directory() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

int create_unnamed_file(std::string* why) {
  std::string dir = temporary_directory();
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Without O_TMPFILE: a fresh name, taken away at once.
  std::string name = dir + "/zsort.XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *why = with_reason("cannot make a temporary file in " + quoted(dir), errno);
    return -1;
  }
  unlink(name.c_str());
  return fd;
}

bool open_output(const std::string& path, Output* out, std::string* why) {
  out->path = path;
  if (path.empty()) {
    out->fd = 1;
    return true;
  }
  // A link is followed: the file it names is the one replaced.
  std::string place = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    place = real;
    std::free(real);
  }
  struct stat st;
  bool exists = stat(place.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {  // a device or pipe is written as it is
    out->fd = open(place.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out->fd < 0) {
      *why = with_reason("cannot open " + quoted(path), errno);
      return false;
    }
    return true;
  }
  if (exists && access(place.c_str(), W_OK) != 0) {
    *why = with_reason("cannot write " + quoted(path), errno);
    return false;
  }
  // The caller's scratch file: written over where it lies. The whole input
  // has been read before the output is opened, so the file may be one of
  // the inputs.
  const char* scratch = std::getenv(kScratchVariable);
  if (exists && scratch != nullptr && *scratch != '\0' && path == scratch) {
    out->fd = open(place.c_str(), O_WRONLY | O_CLOEXEC);
    if (out->fd < 0) {
      *why = with_reason("cannot open " + quoted(path), errno);
      return false;
    }
    out->in_place = true;
    out->old_size = static_cast<uint64_t>(st.st_size);
    out->path = place;
    return true;
  }
  // Best a file without a name, given one only when it is complete, so that
  // nothing is left behind however the sort ends; else a hidden name, which
  // an interrupt removes.
  std::string dir = directory_of(place);
  if (access("/proc/self/fd", X_OK) == 0) out->fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (out->fd >= 0) {
    out->unnamed = true;
  } else {
    std::string temporary = dir + "/.zsort.XXXXXX";
    InterruptsHeld held;
    out->fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (out->fd < 0) {
      *why = with_reason("cannot write " + quoted(path), errno);
      return false;
    }
    out->temporary = temporary;
    guard_pending(temporary);
  }
  out->path = place;
  // The new file gets the permissions the old one had.
  if (fchmod(out->fd, exists ? st.st_mode & 07777 : new_file_mode()) != 0) {
    *why = with_reason("cannot write " + quoted(path), errno);
    abandon_output(out);
    return false;
  }
  return true;
}

// Gives the unnamed output file a fresh name in its directory.
bool name_unnamed(Output* out, std::string* why) {
  std::string fd_path = "/proc/self/fd/" + std::to_string(out->fd);
  std::string base = directory_of(out->path) + "/.zsort." + std::to_string(getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = base + std::to_string(attempt);
    InterruptsHeld held;
    if (linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      out->temporary = name;
      guard_pending(name);
      return true;
    }
    if (errno != EEXIST) break;
  }
  *why = with_reason("cannot replace " + quoted(out->path), errno);
  return false;
}

bool finish_output(Output* out, std::string* why) {
  if (out->in_place) {
    const int fd = out->fd;
    out->fd = -1;
    const bool cut = out->written >= out->old_size || ftruncate(fd, static_cast<off_t>(out->written)) == 0;
    if (!cut || close(fd) != 0) {
      *why = with_reason("write error on " + quoted(out->path), errno);
      if (!cut) close(fd);
      return false;
    }
    return true;
  }
  if (out->unnamed) {
    out->unnamed = false;
    if (!name_unnamed(out, why)) {
      abandon_output(out);
      return false;
    }
  }
  if (out->temporary.empty()) {
    if (out->fd > 1 && close(out->fd) != 0) {
      *why = with_reason("write error on " + quoted(out->path), errno);
      return false;
    }
    out->fd = -1;
    return true;
  }
  int fd = out->fd;
  out->fd = -1;
  if (close(fd) != 0) {
    *why = with_reason("write error on " + quoted(out->path), errno);
    abandon_output(out);
    return false;
  }
  InterruptsHeld held;
  if (rename(out->temporary.c_str(), out->path.c_str()) != 0) {
    *why = with_reason("cannot replace " + quoted(out->path), errno);
    abandon_output(out);
    return false;
  }
  unguard_pending();
  out->temporary.clear();
  return true;
}

void abandon_output(Output* out) {
  if (out->fd > 1) close(out->fd);
  out->fd = -1;
  if (!out->temporary.empty()) {
    InterruptsHeld held;
    unlink(out->temporary.c_str());
    unguard_pending();
    out->temporary.clear();
  }
}

}  // namespace zsort
