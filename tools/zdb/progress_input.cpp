// progress_input: a stream buffer that counts what passes through it for
// the progress line.
#include "progress_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zdb {
namespace {

constexpr size_t kChunk = 64 * 1024;

// Bytes still to read from the input, 0 when that cannot be told (a pipe,
// a terminal).
uint64_t bytes_ahead(const std::string& source) {
  struct stat st {};
  if (source == "-") {
    if (fstat(0, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    off_t at = lseek(0, 0, SEEK_CUR);
    return at >= 0 && at < st.st_size ? static_cast<uint64_t>(st.st_size - at) : 0;
  }
  return stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

ProgressInput::ProgressInput(const std::string& label, const std::string& source, std::istream& in)
    : in_(&in), source_(in.rdbuf()), progress_(label + ": reading", "lines", 0), buffer_(kChunk) {
  progress_.set_total(bytes_ahead(source), false);
  progress_.update(0, 0);
  in_->rdbuf(this);
}

ProgressInput::~ProgressInput() { finish(); }

void ProgressInput::finish() {
  progress_.finish();
  if (in_ != nullptr) {
    // What was read ahead but not taken goes back into the source's reach:
    // nothing reads the stream after the command's reader.
    std::ios::iostate state = in_->rdstate();
    in_->rdbuf(source_);
    in_->clear(state);
    in_ = nullptr;
  }
}

ProgressInput::int_type ProgressInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  std::streamsize n = source_->sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  if (n <= 0) return traits_type::eof();
  bytes_ += static_cast<uint64_t>(n);
  lines_ += static_cast<uint64_t>(std::count(buffer_.data(), buffer_.data() + n, '\n'));
  progress_.update(lines_, bytes_);
  setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
  return traits_type::to_int_type(*gptr());
}

}  // namespace zdb
