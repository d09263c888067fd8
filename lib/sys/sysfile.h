// sysfile: the library's only door to operating-system files. Every open,
// positioned read and write, size query, sync and close of a data, index,
// dictionary or log file goes through these functions, so that a block cache
// or a test's fault injection has exactly one place to live.
//
// All functions return -1 on failure with errno set, like the system calls
// they wrap; reads and writes return the number of bytes moved, which may be
// short only at end of file (reads) or on failure (writes: a short write is
// reported as -1 with errno set, never as success).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

int     file_open(const char* path, int flags, int mode = 0);
long    file_read_at(int fd, void* buf, size_t n, int64_t offset);
long    file_write_at(int fd, const void* buf, size_t n, int64_t offset);
int64_t file_size(int fd);
int     file_truncate(int fd, int64_t size);
int     file_sync(int fd);
int     file_close(int fd);

// Forget hook: called with a handle whose contents or size may have
// changed behind a cache's back (closed or truncated), or with -1 when any
// file may have been emptied (an open with O_TRUNC). The page caches of the
// library register here; one hook, 0 for none.
using ForgetHook = void (*)(int fd);
void file_forget_hook(ForgetHook hook);

// Test seam: make the nth call (counted from 1, after this call) of one kind
// fail with the given errno; a write may instead be cut short after half its
// bytes. nth 0 switches the fault off. Counters count every call of the kind.
enum class FileOp { Open, Read, Write, Size, Sync, Close, Count };
void file_fault(FileOp op, long nth, int error_number, bool short_write = false);
long file_op_count(FileOp op);   // calls of this kind so far
bool file_fault_armed(FileOp op); // a fault of this kind is waiting for its call
// Whether a read fault is waiting, in one load (for paths that serve reads
// without the call).
namespace detail {
extern bool g_read_fault_armed;
}
inline bool read_fault_armed() { return detail::g_read_fault_armed; }
long file_bytes_asked();         // bytes that reads have asked for so far
void file_fault_reset();         // all faults off, all counters 0

// A read-only map, shared with the file, of length bytes of fd from offset
// (a multiple of the system's page size), or nullptr with errno set; and
// its undoing. Touching a mapped page wholly past the file's end raises
// SIGBUS (see dx/dxmapped.h for the library's one user).
const void* file_map(int fd, int64_t offset, size_t length);
void file_unmap(const void* at, size_t length);

// Advisory lock on the whole file, held by this handle's open file
// description rather than by the process: it conflicts with every other
// open of the file (even in this process), and closing other handles of the
// same file does not drop it. Never waits: -1 with errno EAGAIN (or EACCES)
// when another holder's lock conflicts.
enum class FileLock { Unlock, Read, Write };
int file_lock(int fd, FileLock kind);
// The same lock, waiting while another holder's lock conflicts. 0, or -1
// with errno.
int file_lock_wait(int fd, FileLock kind);
// The kind of another holder's lock that keeps a lock of `kind` on this
// handle from being granted now: Read or Write, or Unlock when nothing
// stands in the way (or the question cannot be asked).
FileLock file_lock_conflict(int fd, FileLock kind);

// The current working directory into buf (size bytes), or -1 with errno.
int current_dir(char* buf, size_t size);

}  // namespace sys
