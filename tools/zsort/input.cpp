// input: reading the input files one after another.
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files.h"
#include "parallel.h"

namespace zsort {

namespace {

// Opens the inputs up front, then hands their bytes out as one stream. open fills fds_, regular_,
// starts_ and sizes_ in step, so current_ indexes them all, and it must succeed before read is
// called. read takes regular files by offset_, splitting large requests among threads in
// read_pieces, and takes pipes in sequence. At each file's end it moves current_ on and adds a
// missing line end.
constexpr size_t kParallelRead = size_t(16) << 20;  // bytes; smaller reads are made by one thread

}  // namespace

Input::Input(std::vector<std::string> names, unsigned threads) : names_(std::move(names)), threads_(threads) {
  if (names_.empty()) names_.push_back("-");
}

Input::~Input() {
  // Handle 0 is standard input and stays open; a failed open leaves its earlier handles here to be
  // closed.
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
    regular_.push_back(S_ISREG(st.st_mode));
    // Standard input may be a file that was partly read before.
    off_t at = S_ISREG(st.st_mode) ? lseek(fd, 0, SEEK_CUR) : 0;
    // Regular files are read by explicit offset, which ignores the handle's position, so it is
    // recorded here. With 40 of 100 bytes already read, the start is 40 and known_size_ grows by
    // 60.
    starts_.push_back(at > 0 ? uint64_t(at) : 0);
    sizes_.push_back(S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0);
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > starts_.back())
      known_size_ += uint64_t(st.st_size) - starts_.back();
  }
  offset_ = starts_.empty() ? 0 : starts_[0];
  return true;
}

// Reads count bytes of the current regular file at offset_ in pieces, one
// thread each; the bytes read before the first short piece.
ssize_t Input::read_pieces(char* into, size_t count, std::string* why) {
  size_t pieces = threads_;
  std::vector<size_t> got(pieces, 0);
  std::vector<int> errors(pieces, 0);
  int fd = fds_[current_];
  run_tasks(pieces, threads_, [&](size_t p) {
    // Neighbouring pieces share their bounds, so none overlap: 10 bytes in 3 pieces give 0-3, 3-6
    // and 6-10.
    size_t begin = count * p / pieces, end = count * (p + 1) / pieces;
    while (begin + got[p] < end) {
      ssize_t n = read_at(fd, into + begin + got[p], end - begin - got[p], offset_ + begin + got[p]);
      if (n <= 0) {
        errors[p] = n < 0 ? errno : 0;
        return;
      }
      got[p] += size_t(n);
    }
  });
  size_t total = 0;
  for (size_t p = 0; p < pieces; ++p) {
    if (errors[p] != 0) {
      *why = with_reason("read error on " + quoted(names_[current_]), errors[p]);
      return -1;
    }
    total += got[p];
    // Bytes after a gap are not counted; offset_ stops at the gap, so the next read fetches them
    // again.
    if (got[p] < count * (p + 1) / pieces - count * p / pieces) break;
  }
  return ssize_t(total);
}

ssize_t Input::read(char* into, size_t room, std::string* why) {
  while (current_ < fds_.size() && room > 0) {
    ssize_t n;
    if (regular_[current_]) {
      uint64_t left = sizes_[current_] > offset_ ? sizes_[current_] - offset_ : 0;
      size_t want = size_t(std::min<uint64_t>(left, room));
      n = threads_ > 1 && want >= kParallelRead ? read_pieces(into, want, why)
                                                : read_at(fds_[current_], into, room, offset_);
      if (n < 0 && why->empty()) *why = with_reason("read error on " + quoted(names_[current_]), errno);
    } else {
      n = ::read(fds_[current_], into, room);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) *why = with_reason("read error on " + quoted(names_[current_]), errno);
    }
    if (n < 0) return -1;
    if (n > 0) {
      offset_ += uint64_t(n);
      current_has_data_ = true;
      last_byte_ = into[n - 1];
      return n;
    }
    ++current_;
    offset_ = current_ < starts_.size() ? starts_[current_] : 0;
    // An empty file adds no line end. The loop's room > 0 test guarantees space for this byte.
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
