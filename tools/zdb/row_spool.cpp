// row_spool: each row as its line number (8 bytes), its length (4 bytes)
// and its bytes, through a buffered stream over an O_TMPFILE file.
#include "row_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zdb {
namespace {

constexpr size_t kBuffer = size_t(1) << 20;

FILE* unnamed_file(const std::string& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    FILE* f = fdopen(fd, "w+b");
    if (f != nullptr) return f;
    close(fd);
  }
  return std::tmpfile();
}

}  // namespace

RowSpool::RowSpool(const std::string& dir) {
  file_ = unnamed_file(dir);
  if (file_ == nullptr) {
    fail("can't make a spool file");
    return;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kBuffer);
}

RowSpool::~RowSpool() {
  if (file_ != nullptr) std::fclose(file_);
}

void RowSpool::fail(const char* what) {
  if (error_.empty()) error_ = std::string(what) + ": " + std::strerror(errno != 0 ? errno : EIO);
}

void RowSpool::push_back(const Row& row) {
  if (file_ == nullptr || !error_.empty()) return;
  const int64_t line = row.line;
  const auto length = static_cast<uint32_t>(row.buffer.size());
  if (std::fwrite(&line, sizeof line, 1, file_) != 1 || std::fwrite(&length, sizeof length, 1, file_) != 1 ||
      (length > 0 && std::fwrite(row.buffer.data(), length, 1, file_) != 1)) {
    fail("can't write the spool file");
    return;
  }
  ++count_;
  row_size_ = length;
}

bool RowSpool::rewind() {
  if (file_ == nullptr || !error_.empty()) return false;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
    fail("can't read the spool file back");
    return false;
  }
  return true;
}

bool RowSpool::next(Row* row) {
  if (file_ == nullptr || !error_.empty()) return false;
  int64_t line = 0;
  uint32_t length = 0;
  if (std::fread(&line, sizeof line, 1, file_) != 1) {
    if (std::ferror(file_)) fail("can't read the spool file back");
    return false;
  }
  if (std::fread(&length, sizeof length, 1, file_) != 1) {
    fail("can't read the spool file back");
    return false;
  }
  row->line = static_cast<long>(line);
  row->buffer.resize(length);
  if (length > 0 && std::fread(row->buffer.data(), length, 1, file_) != 1) {
    fail("can't read the spool file back");
    return false;
  }
  return true;
}

}  // namespace zdb

namespace zdb {

bool RowSpool::next(long* line, uint8_t* buffer, size_t size) {
  if (file_ == nullptr || !error_.empty()) return false;
  int64_t at = 0;
  uint32_t length = 0;
  if (std::fread(&at, sizeof at, 1, file_) != 1) {
    if (std::ferror(file_)) fail("can't read the spool file back");
    return false;
  }
  if (std::fread(&length, sizeof length, 1, file_) != 1 || length != size ||
      (length > 0 && std::fread(buffer, length, 1, file_) != 1)) {
    fail("can't read the spool file back");
    return false;
  }
  *line = static_cast<long>(at);
  return true;
}

}  // namespace zdb
