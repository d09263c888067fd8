// merge_runs: a heap of run readers, each holding its current line and that
// line's key prefix.
#include "merge_runs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zsort {
namespace {

// Merges sorted runs by holding one current line of each in a heap of reader indices.
// RunReader::advance finds the next line in its buffer, refilling from the run's handle when no
// full line is left, and stores the line's prefix for cheap comparison. merge_runs writes the
// smallest line, advances that reader and puts it back until every run is used up. A line points
// into its reader's buffer, so it holds only until the next advance. The run handles stay open,
// and flushing out is left to the caller.
class RunReader {
 public:
  RunReader(const RunFile& run, size_t buffer_bytes) : run_(run), buffer_(buffer_bytes) {}

  // Moves to the next line; line() is null after the last.
  bool advance(const KeyList& keys, std::string* why) {
    // Steps past the line handed out before; on the first call the length is still 0.
    pos_ += line_length_;
    line_ = nullptr, line_length_ = 0;
    for (;;) {
      if (pos_ < used_) {
        const char* start = buffer_.data() + pos_;
        const void* nl = std::memchr(start, '\n', used_ - pos_);
        if (nl != nullptr) {
          line_ = start;
          line_length_ = size_t(static_cast<const char*>(nl) - start) + 1;
          prefix_ = line_prefix(line_, line_ + line_length_ - 1, keys);
          return true;
        }
      }
      if (offset_ >= run_.size) {
        if (pos_ < used_) {
          *why = "temporary file damaged (last line without its end)";
          return false;
        }
        return true;
      }
      // Keep the unfinished line, make room (a long line widens the buffer), read on.
      std::memmove(buffer_.data(), buffer_.data() + pos_, used_ - pos_);
      used_ -= pos_, pos_ = 0;
      // A 64 KiB buffer grows to 256 KiB for a 150 KiB line. The starting size must be above 0, as
      // doubling 0 makes no room.
      if (used_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
      ssize_t n = read_at(run_.fd, buffer_.data() + used_, buffer_.size() - used_, offset_);
      if (n <= 0) {
        *why = n < 0 ? with_reason("read error on a temporary file", errno) : "temporary file cut short";
        return false;
      }
      used_ += size_t(n), offset_ += uint64_t(n);
    }
  }

  const char* line() const { return line_; }
  size_t line_length() const { return line_length_; }
  const LinePrefix& prefix() const { return prefix_; }

 private:
  RunFile run_;
  std::vector<char> buffer_;
  size_t pos_ = 0, used_ = 0;
  uint64_t offset_ = 0;
  const char* line_ = nullptr;
  size_t line_length_ = 0;
  LinePrefix prefix_;
};

}  // namespace

bool merge_runs(const std::vector<RunFile>& runs, const KeyList& keys, size_t buffer_bytes, Writer* out,
                std::string* why) {
  std::vector<RunReader> readers;
  readers.reserve(runs.size());
  for (const RunFile& r : runs) readers.emplace_back(r, buffer_bytes);
  // after(x, y): reader x's line comes after reader y's.
  auto after = [&](size_t x, size_t y) {
    const RunReader& a = readers[x];
    const RunReader& b = readers[y];
    // Equal prefixes settle the order only if both hold the whole code; a cut one may hide a later
    // difference.
    int c = compare_prefixes(a.prefix(), b.prefix());
    if (c == 0 && !(a.prefix().whole && b.prefix().whole)) c = compare_lines(a.line(), a.line() + a.line_length() - 1, b.line(), b.line() + b.line_length() - 1, keys);
    // The standard heap keeps its largest element in front, so "comes after" brings the smallest
    // line there. On a tie the lower run index wins, which keeps input order.
    return c != 0 ? c > 0 : x > y;
  };
  std::vector<size_t> heap;
  for (size_t i = 0; i < readers.size(); ++i) {
    if (!readers[i].advance(keys, why)) return false;
    if (readers[i].line() != nullptr) heap.push_back(i);
  }
  std::make_heap(heap.begin(), heap.end(), after);
  while (!heap.empty()) {
    // This moves the reader out of the heap to the back, where its line can change without
    // upsetting the heap's order.
    std::pop_heap(heap.begin(), heap.end(), after);
    RunReader& r = readers[heap.back()];
    if (!out->put(r.line(), r.line_length(), why)) return false;
    if (!r.advance(keys, why)) return false;
    if (r.line() != nullptr)
      std::push_heap(heap.begin(), heap.end(), after);
    else
      heap.pop_back();
  }
  return true;
}

}  // namespace zsort
