// sysfile: positioned file I/O over POSIX, with the fault-injection seam.
#include "sys/sysfile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace detail {
// Wraps POSIX file calls so that a test can make a chosen one fail. Open, read, write, size, sync
// and close first pass should_fail, which counts the call and runs down a fault set by file_fault;
// mapping, truncation and locks bypass it. Truncating opens, truncations and closes call the
// forget hook before they touch the file. The read flag here repeats whether the read entry of the
// fault table is armed, so each change to that entry must update both.
bool g_read_fault_armed = false;
}

namespace {

struct Fault {
  long nth = 0;        // 0: off
  int error_number = 0;
  bool short_write = false;
};

ForgetHook g_forget = nullptr;

void forget(int fd) {
  if (g_forget != nullptr) g_forget(fd);
}

constexpr int kOps = static_cast<int>(FileOp::Count);
// Counted from any thread (the check reads index files from several).
std::atomic<long> g_count[kOps];
std::atomic<long> g_bytes_asked;
Fault g_fault[kOps];

// Counts one call of kind op; true when this call is the one to fail.
bool should_fail(FileOp op, Fault* out) {
  int i = static_cast<int>(op);
  g_count[i].fetch_add(1, std::memory_order_relaxed);
  Fault& f = g_fault[i];
  if (f.nth == 0) return false;
  // With nth 3 the calls leave 2, 1 and 0, and the third one fails. As 0 also means off, a fault
  // fires once and needs no disarming.
  if (--f.nth != 0) return false;
  if (op == FileOp::Read) detail::g_read_fault_armed = false;
  *out = f;
  return true;
}

}  // namespace

void file_forget_hook(ForgetHook hook) { g_forget = hook; }

void file_fault(FileOp op, long nth, int error_number, bool short_write) {
  Fault& f = g_fault[static_cast<int>(op)];
  f.nth = nth;
  f.error_number = error_number;
  f.short_write = short_write;
  if (op == FileOp::Read) detail::g_read_fault_armed = nth != 0;
}

long file_op_count(FileOp op) { return g_count[static_cast<int>(op)].load(std::memory_order_relaxed); }

bool file_fault_armed(FileOp op) { return g_fault[static_cast<int>(op)].nth != 0; }

long file_bytes_asked() { return g_bytes_asked.load(std::memory_order_relaxed); }

void file_fault_reset() {
  for (int i = 0; i < kOps; ++i) {
    g_count[i].store(0, std::memory_order_relaxed);
    g_fault[i] = Fault{};
  }
  detail::g_read_fault_armed = false;
  g_bytes_asked.store(0, std::memory_order_relaxed);
}

int file_open(const char* path, int flags, int mode) {
  Fault f;
  if (should_fail(FileOp::Open, &f)) {
    errno = f.error_number;
    return -1;
  }
  // The hook runs before the open because the open itself empties the file. No handle exists yet
  // to name the file, hence -1.
  if ((flags & O_TRUNC) != 0) forget(-1);
  int fd;
  do {
    // O_CLOEXEC keeps the handle out of programs this process starts.
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

long file_read_at(int fd, void* buf, size_t n, int64_t offset) {
  // Adds the size requested, before the fault check: a 4096-byte read that finds 100 bytes still
  // adds 4096.
  g_bytes_asked.fetch_add(static_cast<long>(n), std::memory_order_relaxed);
  Fault f;
  if (should_fail(FileOp::Read, &f)) {
    errno = f.error_number;
    return -1;
  }
  size_t done = 0;
  char* p = static_cast<char*>(buf);
  while (done < n) {
    // pread may return less than asked. If 100 bytes are wanted and 60 arrive, the next turn asks
    // for 40 at offset + 60.
    ssize_t r = ::pread(fd, p + done, n - done, offset + static_cast<int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;  // end of file
    done += static_cast<size_t>(r);
  }
  return static_cast<long>(done);
}

const void* file_map(int fd, int64_t offset, size_t length) {
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
  // mmap reports failure as MAP_FAILED, which is not a null pointer.
  return p == MAP_FAILED ? nullptr : p;
}

void file_unmap(const void* at, size_t length) { (void)::munmap(const_cast<void*>(at), length); }

long file_write_at(int fd, const void* buf, size_t n, int64_t offset) {
  Fault f;
  if (should_fail(FileOp::Write, &f)) {
    // A 1024-byte write leaves 512 bytes behind; a 1-byte write has no half, so nothing is
    // written.
    if (f.short_write && n > 1) {
      // Leave half the bytes on disk, as a full disk would, then fail.
      (void)::pwrite(fd, buf, n / 2, offset);
    }
    errno = f.error_number;
    return -1;
  }
  size_t done = 0;
  const char* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t w = ::pwrite(fd, p + done, n - done, offset + static_cast<int64_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (w == 0) {
      // A zero return sets no errno, and retrying could loop forever, so the error is chosen here.
      errno = ENOSPC;
      return -1;
    }
    done += static_cast<size_t>(w);
  }
  return static_cast<long>(done);
}

int64_t file_size(int fd) {
  Fault f;
  if (should_fail(FileOp::Size, &f)) {
    errno = f.error_number;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int file_truncate(int fd, int64_t size) {
  forget(fd);
  int r;
  do {
    r = ::ftruncate(fd, static_cast<off_t>(size));
  } while (r < 0 && errno == EINTR);
  return r;
}

int file_sync(int fd) {
  Fault f;
  if (should_fail(FileOp::Sync, &f)) {
    errno = f.error_number;
    return -1;
  }
  return ::fsync(fd);
}

int file_close(int fd) {
  // Must come before the close: afterwards the system may give the same number to another file.
  forget(fd);
  Fault f;
  if (should_fail(FileOp::Close, &f)) {
    ::close(fd);
    // Set after the real close, which may change errno itself; the handle is released even when
    // the failure is injected.
    errno = f.error_number;
    return -1;
  }
  return ::close(fd);
}

int file_lock(int fd, FileLock kind) {
  // The zeroed struct matters: the F_OFD commands require l_pid to be 0.
  struct flock fl {};
  fl.l_type = kind == FileLock::Write ? F_WRLCK : kind == FileLock::Read ? F_RDLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end, however long the file grows
  int r;
  do {
    r = ::fcntl(fd, F_OFD_SETLK, &fl);
  } while (r < 0 && errno == EINTR);
  return r < 0 ? -1 : 0;
}

int file_lock_wait(int fd, FileLock kind) {
  struct flock fl {};
  fl.l_type = kind == FileLock::Write ? F_WRLCK : kind == FileLock::Read ? F_RDLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  int r;
  do {
    r = ::fcntl(fd, F_OFD_SETLKW, &fl);
  } while (r < 0 && errno == EINTR);
  return r < 0 ? -1 : 0;
}

FileLock file_lock_conflict(int fd, FileLock kind) {
  struct flock fl {};
  fl.l_type = kind == FileLock::Write ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  // The call overwrites fl with a conflicting lock, or sets only l_type to F_UNLCK when there is
  // none, so the answer is read from the same struct.
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return FileLock::Unlock;
  return fl.l_type == F_WRLCK ? FileLock::Write : fl.l_type == F_RDLCK ? FileLock::Read : FileLock::Unlock;
}

int current_dir(char* buf, size_t size) { return ::getcwd(buf, size) != nullptr ? 0 : -1; }

}  // namespace sys
