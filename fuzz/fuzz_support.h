// fuzz_support: what the fuzz targets share: a private scratch directory for
// the files a target writes from its input, a byte reader that splits one
// input into parts, and the trap that turns a broken promise into a finding.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

// A directory of this process's own under TMPDIR (or /tmp), made on first
// use and removed with everything in it when the process ends.
const std::string& scratch_dir();

// Writes bytes to path (created or truncated). False when it cannot.
bool write_file(const std::string& path, const uint8_t* data, size_t size);

// Reads parts from the front of one input; every read is bounded by what
// is left, so any input splits cleanly.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t left() const { return size_; }
  uint8_t byte() {
    if (size_ == 0) return 0;
    uint8_t b = *data_++;
    --size_;
    return b;
  }
  uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  // Up to n bytes.
  std::vector<uint8_t> bytes(size_t n) {
    if (n > size_) n = size_;
    std::vector<uint8_t> out(data_, data_ + n);
    data_ += n;
    size_ -= n;
    return out;
  }
  // The bytes up to the next zero byte (which is consumed) or the end.
  std::string text() {
    size_t n = 0;
    while (n < size_ && data_[n] != 0) ++n;
    std::string out(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    if (size_ > 0) byte();
    return out;
  }
  std::vector<uint8_t> rest() { return bytes(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
};

// A promise of the code under test was broken: report it as a crash with
// the reason on the error output.
[[noreturn]] void finding(const char* what);

}  // namespace fuzz
