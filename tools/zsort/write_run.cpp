// write_run: a sorted run written serially through a buffer, or in pieces
// that several threads gather and write at their own offsets.
#include "write_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files.h"
#include "parallel.h"

namespace zsort {
namespace {

// Each piece gets its own buffer of this size, so 8 pieces take 8 MiB besides the run's text and
// records.
constexpr size_t kPieceBuffer = size_t(1) << 20;
constexpr size_t kLinesPerPiece = 65536;  // fewer lines are not split
constexpr size_t kFetchAhead = 16;        // lines are fetched this far ahead of their copy

// The added 1 is the "\n" that record_end points at; the text of a run ends with one, so the last
// line has it too.
size_t line_bytes(const char* text, const LineRecord& r) {
  return size_t(record_end(text, r) - record_line(text, r)) + 1;
}

bool write_serially(const char* text, const RunOrder& order, int fd, const std::string& name, uint64_t* written,
                    std::string* why) {
  Writer out(fd, name);
  for (size_t i = 0; i < order.count; ++i) {
    // Neighbours in sorted order may lie far apart in the text, so the line is fetched before its
    // turn comes.
    if (i + kFetchAhead < order.count) __builtin_prefetch(record_line(text, order.records[i + kFetchAhead]));
    const LineRecord& r = order.records[i];
    if (!out.put(record_line(text, r), line_bytes(text, r), why)) return false;
  }
  if (!out.flush(why)) return false;
  *written = out.written();
  return true;
}

// Writes all of bytes at offset; 0 or the system's error number.
int write_at(int fd, const char* bytes, size_t count, uint64_t offset) {
  // pwrite may take fewer bytes than asked, so the rest is tried again from where it stopped; a
  // count of 0 makes no call.
  while (count > 0) {
    ssize_t n = pwrite(fd, bytes, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno and could repeat forever, so it is reported as a full device.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    bytes += n, count -= size_t(n), offset += uint64_t(n);
  }
  return 0;
}

}  // namespace

bool write_run(const char* text, const RunOrder& order, int fd, const std::string& name, bool positional,
               unsigned threads, uint64_t* written, std::string* why) {
  // With 8 threads, 200000 lines make 3 pieces, starting at records 0, 66666 and 133333; below
  // 131072 lines the run is written serially.
  size_t pieces = std::min<size_t>(threads, order.count / kLinesPerPiece);
  if (!positional || pieces < 2) return write_serially(text, order, fd, name, written, why);

  std::vector<size_t> first(pieces + 1);
  for (size_t p = 0; p <= pieces; ++p) first[p] = order.count * p / pieces;
  std::vector<uint64_t> offset(pieces + 1, 0);
  run_tasks(pieces, threads, [&](size_t p) {
    uint64_t bytes = 0;
    for (size_t i = first[p]; i < first[p + 1]; ++i) bytes += line_bytes(text, order.records[i]);
    offset[p + 1] = bytes;
  });
  // Turns piece sizes into start offsets: sizes 100, 50, 70 give 0, 100, 150, and 220 as the
  // total. Pieces therefore neither overlap nor leave gaps, whichever finishes first.
  for (size_t p = 0; p < pieces; ++p) offset[p + 1] += offset[p];

  std::vector<std::unique_ptr<char[]>> buffers(pieces);
  for (auto& b : buffers) {
    b.reset(new (std::nothrow) char[kPieceBuffer]);
    // Nothing has been written yet, so the serial way can still start from the first line.
    if (!b) return write_serially(text, order, fd, name, written, why);
  }
  // Each task sets only its own slot, so no lock is needed.
  std::vector<int> errors(pieces, 0);
  run_tasks(pieces, threads, [&](size_t p) {
    char* buffer = buffers[p].get();
    size_t used = 0;
    uint64_t at = offset[p];
    for (size_t i = first[p]; i < first[p + 1] && errors[p] == 0; ++i) {
      if (i + kFetchAhead < first[p + 1]) __builtin_prefetch(record_line(text, order.records[i + kFetchAhead]));
      const LineRecord& r = order.records[i];
      const char* line = record_line(text, r);
      size_t n = line_bytes(text, r);
      // Emptying the buffer first keeps lines in order, and leaves room for any line of up to
      // kPieceBuffer bytes.
      if (used + n > kPieceBuffer) {
        errors[p] = write_at(fd, buffer, used, at);
        at += used, used = 0;
        if (n > kPieceBuffer) {  // a long line goes out by itself
          if (errors[p] == 0) errors[p] = write_at(fd, line, n, at);
          at += n;
          continue;
        }
      }
      std::memcpy(buffer + used, line, n);
      used += n;
    }
    if (errors[p] == 0) errors[p] = write_at(fd, buffer, used, at);
  });
  // The first failed piece in output order gives the reason; *written is then left unset.
  for (int e : errors)
    if (e != 0) {
      *why = with_reason("write error on " + name, e);
      return false;
    }
  *written = offset[pieces];
  return true;
}

}  // namespace zsort
