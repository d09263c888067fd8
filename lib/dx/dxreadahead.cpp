// dxreadahead: the buffers of front-to-back scans (see dxreadahead.h).
#include "dx/dxreadahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sys/sysfile.h"

namespace dx {
namespace {

ScanBuffer* scan_of(ReadAhead& ra, int fd) {
  if (ra.last != nullptr && ra.last->fd == fd) return ra.last;
  for (ScanBuffer& s : ra.scans)
    if (s.fd == fd) return ra.last = &s;
  return nullptr;
}

// The buffer of fd, or the one used longest ago taken over for fd.
ScanBuffer& scan_for(ReadAhead& ra, int fd) {
  // A handle met before keeps its buffer and its miss history; only a new one takes over the slot
  // with the smallest tick. The slot's memory stays allocated for reuse, and valid = 0 is what
  // makes its old bytes and its old first page unreachable.
  if (ScanBuffer* s = scan_of(ra, fd)) return *s;
  ScanBuffer* oldest = &ra.scans[0];
  for (ScanBuffer& s : ra.scans)
    if (s.used < oldest->used) oldest = &s;
  oldest->fd = fd;
  oldest->next_miss = -1;
  oldest->run = 0;
  oldest->reached = 0;
  oldest->again = false;
  oldest->valid = 0;
  return *(ra.last = oldest);
}

// The caller has checked that pg lies in the buffer's span. With 4096-byte pages, first 10 and
// valid 10000, page 12 starts at byte 8192 and has 1808 valid bytes; page 13 has 0, yet still gets
// a pointer.
const uint8_t* held_page(const ScanBuffer& s, int page_size, int64_t pg, int* valid) {
  const int64_t at = (pg - s.first) * page_size;
  *valid = static_cast<int>(std::clamp<int64_t>(s.valid - at, 0, page_size));
  return s.bytes.get() + at;
}

const uint8_t* fill(ReadAhead& ra, ScanBuffer& s, int64_t pg, int* valid, bool* failed) {
  const size_t cap = static_cast<size_t>(ra.pages) * static_cast<size_t>(ra.page_size);
  if (!s.bytes) s.bytes.reset(new uint8_t[cap]);
  // Cleared before the read, which may overwrite part of the buffer and then fail; the old bytes
  // must not be served after that.
  s.valid = 0;
  s.used = ++ra.tick;
  long r = sys::file_read_at(s.fd, s.bytes.get(), cap, pg * ra.page_size);
  if (r < 0) {
    const int saved = errno;
    s.next_miss = -1;
    s.run = 0;
    *failed = true;
    errno = saved;
    return nullptr;
  }
  s.first = pg;
  s.valid = r;
  // The pages held are served without a miss, so the scan's next miss is expected just behind
  // them. As run is kept, that miss refills at once.
  s.next_miss = pg + ra.pages;
  s.reached = std::max(s.reached, s.next_miss);
  return held_page(s, ra.page_size, pg, valid);
}

}  // namespace

void readahead_init(ReadAhead& ra, int page_size) {
  ra.page_size = page_size;
  ra.pages = static_cast<int>(std::max<size_t>(2, ReadAhead::kBytes / static_cast<size_t>(page_size)));
}

const uint8_t* readahead_span(ReadAhead& ra, int fd, int64_t offset, size_t n) {
  ScanBuffer* s = ra.last;
  if (s == nullptr || s->fd != fd) {
    s = scan_of(ra, fd);
    if (s == nullptr) return nullptr;
  }
  const int64_t at = offset - s->first * ra.page_size;
  if (at < 0 || at + static_cast<int64_t>(n) > s->valid) return nullptr;
  return s->bytes.get() + at;
}

const uint8_t* readahead_page(ReadAhead& ra, int fd, int64_t pg, int* valid) {
  ScanBuffer* s = scan_of(ra, fd);
  if (s == nullptr || s->valid == 0 || pg < s->first || pg >= s->first + ra.pages) return nullptr;
  s->used = ++ra.tick;
  return held_page(*s, ra.page_size, pg, valid);
}

const uint8_t* readahead_miss(ReadAhead& ra, int fd, int64_t pg, int* valid, bool* failed) {
  ScanBuffer& s = scan_for(ra, fd);
  // Misses on pages 7, 8, 9 and 10 give run 0, 1, 2 and 3, so the fourth one fills the buffer from
  // page 10.
  s.run = pg == s.next_miss && pg >= 0 ? s.run + 1 : 0;
  // A run that arrives below reached is going over pages already read ahead. The mark stays until
  // the slot is forgotten or taken over.
  if (!s.again && s.run >= ReadAhead::kRun && pg < s.reached) s.again = true;
  if (s.again || s.run < ReadAhead::kRun) {
    s.next_miss = pg + 1;
    s.used = ++ra.tick;
    return nullptr;
  }
  return fill(ra, s, pg, valid, failed);
}

bool readahead_continues(ReadAhead& ra, int fd, int64_t pg) {
  const ScanBuffer* s = scan_of(ra, fd);
  return s != nullptr && pg == s->next_miss;
}

const uint8_t* readahead_refill(ReadAhead& ra, int fd, int64_t pg, int* valid, bool* failed) {
  // Skips the run and again tests of readahead_miss.
  return fill(ra, scan_for(ra, fd), pg, valid, failed);
}

void readahead_wrote(ReadAhead& ra, int fd, const void* buf, size_t n, int64_t offset) {
  ScanBuffer* s = scan_of(ra, fd);
  if (s == nullptr || s->valid == 0) return;
  const int64_t lo = s->first * ra.page_size;
  const int64_t cap = static_cast<int64_t>(ra.pages) * ra.page_size;
  const int64_t from = std::max<int64_t>(offset, lo);
  const int64_t to = std::min<int64_t>(offset + static_cast<int64_t>(n), lo + cap);
  if (from >= to) return;
  // A write starting exactly at valid passes and extends the held bytes, up to the buffer's
  // capacity.
  if (from - lo > s->valid) {  // beyond a hole the buffer does not hold: read again when needed
    s->valid = 0;
    return;
  }
  std::memcpy(s->bytes.get() + (from - lo), static_cast<const uint8_t*>(buf) + (from - offset),
              static_cast<size_t>(to - from));
  s->valid = std::max(s->valid, to - lo);
}

void readahead_forget(ReadAhead& ra, int fd) {
  for (ScanBuffer& s : ra.scans) {
    if (fd >= 0 && s.fd != fd) continue;
    s.fd = -1;
    s.next_miss = -1;
    s.run = 0;
    s.reached = 0;
    s.again = false;
    s.valid = 0;
  }
  ra.last = nullptr;
}

}  // namespace dx
