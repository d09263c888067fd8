// beside: the file steps of building beside and renaming into place.
#include "beside.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "commands.h"

namespace zdb {
namespace {

// Wraps file system calls as steps for replacing a file; most report failure by returning false
// with a message built from errno. start_beside comes first, settling the path from which
// beside_name derives work names. New content written under such a name goes through sync_file and
// then put_in_place, since renaming unsynced data could leave the final name on incomplete content
// after a crash. A failed step leaves its partial output for the caller to remove.
std::string why(const std::string& what, const std::string& path) {
  return "can't " + what + " " + path + ": " + std::strerror(errno);
}

// A bare name such as "data" has an empty parent path, which open would reject, so it becomes ".";
// "a/data" gives "a".
std::string dir_of(const std::string& path) {
  std::string d = std::filesystem::path(path).parent_path().string();
  return d.empty() ? "." : d;
}

}  // namespace

bool start_beside(const std::string& given, FileLockHold& lock, std::string& name, FileState& s) {
  if (!hold_file_lock(given, Use::Change, lock)) return false;
  // A logical name stands for the data file at its path: the work is done
  // there, beside it.
  name = data_path_of(given);
  s = inspect_files(name);
  if (!s.known) {
    // Not a data file with a dictionary: the open says why.
    OpenFile file(name.c_str(), "r");
    if (file.get() != nullptr) complain(name + ": not a data file with a dictionary");
    return false;
  }
  return true;
}

std::string beside_name(const std::string& name, const std::string& what) { return name + ".zdb-" + what + "~"; }

bool sync_file(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    error = why("open", path);
    return false;
  }
  bool ok = ::fsync(fd) == 0;
  // The message is built before close, which may overwrite errno.
  if (!ok) error = why("sync", path);
  ::close(fd);
  return ok;
}

void start_writeback(int fd) {
#if defined(__linux__)
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

bool put_in_place(const std::string& from, const std::string& to, std::string& error) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = "can't rename " + from + " to " + to + ": " + std::strerror(errno);
    return false;
  }
  int fd = ::open(dir_of(to).c_str(), O_RDONLY | O_DIRECTORY);
  // The rename has already happened here, so a directory that can't be opened or synced doesn't
  // turn the result into false.
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
  return true;
}

bool link_beside(const std::string& target, const std::string& link, std::string& error) {
  // A relative link resolves from its own directory: for "a/data" it must hold "data", as "a/data"
  // would lead to "a/a/data".
  std::string base = std::filesystem::path(target).filename().string();
  if (::symlink(base.c_str(), link.c_str()) != 0) {
    error = why("make the link", link);
    return false;
  }
  return true;
}

bool copy_file(const std::string& from, const std::string& to, std::string& error) {
  int in = ::open(from.c_str(), O_RDONLY);
  if (in < 0) {
    error = why("read", from);
    return false;
  }
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) {
    error = why("create", to);
    ::close(in);
    return false;
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = why("read", from);
      ok = false;
      break;
    }
    // write may accept only part: after 40000 of 65536 bytes, the next pass offers the remaining
    // 25536.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = why("write", to);
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // Closing can report a delayed write error; an earlier failure keeps its own message.
  if (::close(out) != 0 && ok) {
    error = why("write", to);
    ok = false;
  }
  return ok;
}

void remove_file(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace zdb
