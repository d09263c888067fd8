// input: reading the input files one after another.
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files.h"

namespace zsort {

Input::Input(std::vector<std::string> names) : names_(std::move(names)) {
  if (names_.empty()) names_.push_back("-");
}

Input::~Input() {
  for (int fd : fds_)
    if (fd > 0) close(fd);
}

bool Input::open(std::string* why) {
  for (const std::string& name : names_) {
    int fd = name == "-" ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *why = with_reason("cannot open " + quoted(name), errno);
      return false;
    }
    fds_.push_back(fd);
    struct stat st;
    if (fstat(fd, &st) != 0) {
      *why = with_reason("cannot read " + quoted(name), errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      *why = with_reason("cannot read " + quoted(name), EISDIR);
      return false;
    }
    if (S_ISREG(st.st_mode)) known_size_ += uint64_t(st.st_size);
  }
  return true;
}

ssize_t Input::read(char* into, size_t room, std::string* why) {
  while (current_ < fds_.size() && room > 0) {
    ssize_t n = ::read(fds_[current_], into, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = with_reason("read error on " + quoted(names_[current_]), errno);
      return -1;
    }
    if (n > 0) {
      current_has_data_ = true;
      last_byte_ = into[n - 1];
      return n;
    }
    ++current_;
    if (current_has_data_ && last_byte_ != '\n') {
      current_has_data_ = false;
      *into = '\n';
      return 1;
    }
    current_has_data_ = false;
  }
  return 0;
}

}  // namespace zsort
