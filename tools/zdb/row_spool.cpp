// row_spool: each row as its line number (8 bytes), its length (4 bytes)
// and its bytes, gathered in a buffer of the spool's own; the buffer goes
// to an O_TMPFILE file when it fills, so rows that fit in it never touch
// the disk. Reading back takes the file a buffer at a time, then what the
// buffer still holds.
#include "row_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zdb {
namespace {

constexpr size_t kHead = 12;  // line number and length

int unnamed_file(const std::string& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  const char* t = std::getenv("TMPDIR");
  std::string pattern = std::string(t != nullptr && *t != 0 ? t : "/tmp") + "/zdb-spool-XXXXXX";
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Up to n bytes at offset; the count read, or -1.
ssize_t read_some(int fd, uint8_t* p, size_t n, int64_t offset) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, p + got, n - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

// The buffer is not cleared first: the system gives its pages as rows fill
// them, so a small load touches only what its rows take.
RowSpool::RowSpool(const std::string& dir, size_t buffer)
    : dir_(dir), capacity_(std::max(buffer, kHead)), buffer_(std::make_unique_for_overwrite<uint8_t[]>(capacity_)) {}

RowSpool::~RowSpool() {
  if (fd_ >= 0) close(fd_);
}

void RowSpool::fail(const char* what) {
  if (error_.empty()) error_ = std::string(what) + ": " + std::strerror(errno != 0 ? errno : EIO);
}

// The buffer's rows go to the file (made at the first need).
bool RowSpool::spill() {
  if (fd_ < 0) {
    fd_ = unnamed_file(dir_);
    if (fd_ < 0) {
      fail("can't make a spool file");
      return false;
    }
  }
  if (!write_all(fd_, buffer_.get(), used_)) {
    fail("can't write the spool file");
    return false;
  }
  spilled_ += static_cast<int64_t>(used_);
  used_ = 0;
  return true;
}

void RowSpool::push_back(const Row& row) {
  if (!error_.empty() || reading_) return;
  const int64_t line = row.line;
  const auto length = static_cast<uint32_t>(row.buffer.size());
  const size_t need = kHead + length;
  if (used_ + need > capacity_) {
    if (!spill()) return;
    if (need > capacity_) {  // a row larger than the buffer: the buffer is empty now
      buffer_ = std::make_unique_for_overwrite<uint8_t[]>(need);
      capacity_ = need;
    }
  }
  uint8_t* p = buffer_.get() + used_;
  std::memcpy(p, &line, 8);
  std::memcpy(p + 8, &length, 4);
  if (length > 0) std::memcpy(p + kHead, row.buffer.data(), length);
  used_ += need;
  ++count_;
  row_size_ = length;
}

bool RowSpool::rewind() {
  if (!error_.empty()) return false;
  if (!reading_) {
    // What the buffer holds stays there, read after the file.
    tail_ = used_;
    reading_ = true;
  }
  read_at_ = 0;
  got_ = at_ = 0;
  in_tail_ = spilled_ == 0;
  if (in_tail_) got_ = tail_;
  else read_buffer_.resize(capacity_);
  return true;
}

// Makes the next n bytes of the rows readable at *p: from the file, then
// from what the buffer still holds. False at the end, or on a failure
// (then failed()).
bool RowSpool::take(size_t n, const uint8_t** p) {
  for (;;) {
    if (got_ - at_ >= n) {
      *p = (in_tail_ ? buffer_.get() : read_buffer_.data()) + at_;
      at_ += n;
      return true;
    }
    const size_t left = got_ - at_;
    if (in_tail_ || read_at_ == spilled_) {
      // The file holds whole rows: nothing of one may be left over.
      if (left != 0 || in_tail_) {
        if (left != 0) {
          errno = EIO;
          fail("can't read the spool file back");
        }
        return false;
      }
      in_tail_ = true;
      got_ = tail_;
      at_ = 0;
      continue;
    }
    std::memmove(read_buffer_.data(), read_buffer_.data() + at_, left);
    if (read_buffer_.size() < left + n) read_buffer_.resize(left + n);
    const auto want = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(read_buffer_.size() - left), spilled_ - read_at_));
    const ssize_t r = read_some(fd_, read_buffer_.data() + left, want, read_at_);
    if (r <= 0) {
      if (r == 0) errno = EIO;
      fail("can't read the spool file back");
      return false;
    }
    read_at_ += r;
    got_ = left + static_cast<size_t>(r);
    at_ = 0;
  }
}

bool RowSpool::next_head(long* line, uint32_t* length) {
  if (!error_.empty() || !reading_) return false;
  const uint8_t* p;
  if (!take(kHead, &p)) return false;
  int64_t at;
  std::memcpy(&at, p, 8);
  std::memcpy(length, p + 8, 4);
  *line = static_cast<long>(at);
  return true;
}

bool RowSpool::next(Row* row) {
  uint32_t length = 0;
  if (!next_head(&row->line, &length)) return false;
  row->buffer.resize(length);
  const uint8_t* p;
  if (length > 0) {
    if (!take(length, &p)) {
      fail("can't read the spool file back");
      return false;
    }
    std::memcpy(row->buffer.data(), p, length);
  }
  return true;
}

bool RowSpool::next(long* line, uint8_t* buffer, size_t size) {
  uint32_t length = 0;
  if (!next_head(line, &length)) return false;
  const uint8_t* p;
  if (length != size || (length > 0 && !take(length, &p))) {
    errno = EIO;
    fail("can't read the spool file back");
    return false;
  }
  if (length > 0) std::memcpy(buffer, p, length);
  return true;
}

}  // namespace zdb
