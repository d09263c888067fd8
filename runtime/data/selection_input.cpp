// selection_input: whole lines from a handle, with the record number after
// their last "^".
#include "data/selection_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "guarded_alloc.h"
#include "interrupt.h"

namespace {

constexpr size_t kReadChunk = 64 * 1024;

// Waits until the handle has something to read (or its end), so that an
// interrupt during the wait is noticed: the run stops there.
bool wait_readable(int fd) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int n = poll(&p, 1, -1);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let the read report it
    stop_if_interrupted();
  }
}

// More bytes at the end of the buffer; false at the end of input or on a
// read error.
bool fill(SelectionInput& in) {
  if (in.at_end) return false;
  if (in.start > 0) {
    std::memmove(in.buffer.data(), in.buffer.data() + in.start, in.end - in.start);
    in.end -= in.start;
    in.ahead -= std::min(in.ahead, in.start);
    in.start = 0;
  }
  if (in.buffer.size() - in.end < kReadChunk) {
    AllocationPurpose purpose("selected record line");
    in.buffer.resize(in.end + kReadChunk);
  }
  for (;;) {
    wait_readable(in.fd);
    ssize_t n = read(in.fd, in.buffer.data() + in.end, in.buffer.size() - in.end);
    if (n > 0) {
      in.end += static_cast<size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) {
      stop_if_interrupted();
      continue;
    }
    in.at_end = true;
    return false;
  }
}

// The number at p (up to end), as a decimal text-to-long conversion reads
// it; -1 beyond the 32-bit range.
int32_t record_number(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  long long x = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    x = x * 10 + (*p - '0');
    if (x > static_cast<long long>(INT32_MAX) + 1) return -1;
  }
  if (negative) x = -x;
  if (x > INT32_MAX || x < INT32_MIN) return -1;
  return static_cast<int32_t>(x);
}

// The record number of the line [line, line + length): false without a "^".
bool line_record(const char* line, size_t length, int32_t* record) {
  for (const char* p = line + length; p > line;) {
    if (*--p == '^') {
      *record = record_number(p + 1, line + length);
      return true;
    }
  }
  return false;
}

SelectionInput* make_input(int fd, bool owns) {
  auto* in = new SelectionInput;
  in->fd = fd;
  in->owns_fd = owns;
  return in;
}

}  // namespace

SelectionInput* selection_input_stdin() { return make_input(STDIN_FILENO, false); }

SelectionInput* selection_input_open(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return make_input(fd, true);
}

void selection_input_close(SelectionInput* in) {
  if (in == nullptr) return;
  if (in->owns_fd && in->fd >= 0) close(in->fd);
  delete in;
}

SelectionLine selection_next(SelectionInput* in, int32_t* record) {
  if (in == nullptr) return SelectionLine::End;
  if (in->kept > 0) {
    // A line looked ahead at: whole, with a "^", its number already read.
    const SelectionInput::KeptLine& line = in->kept_line[in->kept_first];
    in->kept_first = (in->kept_first + 1) % SelectionInput::kKeptLines;
    --in->kept;
    --in->looked;
    in->start += line.length;
    in->ahead = std::max(in->ahead, in->start);
    *record = line.record;
    return SelectionLine::Record;
  }
  size_t scanned = 0;  // bytes of the pending line already searched for its end
  size_t length = 0;   // of the line, without its line end
  for (;;) {
    const char* begin = in->buffer.data() + in->start;
    const size_t pending = in->end - in->start;
    const void* nl = pending > scanned ? std::memchr(begin + scanned, '\n', pending - scanned) : nullptr;
    if (nl != nullptr) {
      length = static_cast<size_t>(static_cast<const char*>(nl) - begin);
      break;
    }
    scanned = pending;
    if (!fill(*in)) {
      if (pending == 0) return SelectionLine::End;
      length = pending;  // the last line, without a line end
      break;
    }
  }
  const char* line = in->buffer.data() + in->start;
  in->start = std::min(in->start + length + 1, in->end);
  if (in->looked > 0) --in->looked;
  in->ahead = std::max(in->ahead, in->start);
  return line_record(line, length, record) ? SelectionLine::Record : SelectionLine::End;
}

bool selection_look_ahead(SelectionInput* in, int32_t* record) {
  if (in == nullptr) return false;
  const size_t from = std::max(in->ahead, in->start);
  if (from >= in->end) return false;
  const char* begin = in->buffer.data() + from;
  const void* nl = std::memchr(begin, '\n', in->end - from);
  if (nl == nullptr) return false;
  const size_t length = static_cast<size_t>(static_cast<const char*>(nl) - begin);
  if (!line_record(begin, length, record)) return false;
  in->ahead = from + length + 1;
  // Kept only while every line looked at before it is kept too, so that
  // the kept lines are always the next ones to read.
  if (in->kept == in->looked && in->kept < SelectionInput::kKeptLines) {
    in->kept_line[(in->kept_first + in->kept) % SelectionInput::kKeptLines] = {length + 1, *record};
    ++in->kept;
  }
  ++in->looked;
  return true;
}
