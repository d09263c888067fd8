// dxreadahead: the buffers of front-to-back scans for a write-through page
// cache. Reads that miss the cache on kRun pages in a row of one handle
// are taken for a scan: the scan's buffer is filled from the next page
// with one read of many pages, and the pages are served from it instead of
// taking cache slots. (Reads at random meet a few pages in a row now and
// then; they keep to the cache.) A handle whose pages are scanned a second
// time (a report that passes over the file once per group, say) keeps to
// the cache from then on, so that the later passes find its pages there. A scan thus reuses one buffer of
// fixed size however long the file, rather than filling the cache with
// pages it will not read again (and having the system zero fresh memory
// for each of them); reads at random keep using the cache.
//
// The buffers follow every write through the cache (a write the file took
// is copied in, a failed one drops the handle's buffer) and are dropped
// with the handle, so they never hold bytes the file does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dx {

struct ScanBuffer {
  int fd = -1;
  int64_t next_miss = -1;  // the page that would continue the scan
  int run = 0;             // pages missed in a row up to it
  int64_t reached = 0;     // the pages below it have been read ahead
  bool again = false;      // scanned a second time: keep to the cache
  int64_t first = 0;       // the first page held
  int64_t valid = 0;       // bytes held from there (0: none)
  uint64_t used = 0;       // when last used, to choose one to reuse
  std::unique_ptr<uint8_t[]> bytes;
};

struct ReadAhead {
  static constexpr int kScans = 4;                // scans of different handles at once
  static constexpr int kRun = 3;                  // pages missed in a row that make a scan
  static constexpr size_t kBytes = size_t(128) << 10;  // one read of a scan
  int page_size = 0;
  int pages = 0;  // pages per buffer
  ScanBuffer scans[kScans];
  ScanBuffer* last = nullptr;  // the buffer used last
  uint64_t tick = 0;
};

void readahead_init(ReadAhead& ra, int page_size);

// The bytes at [offset, offset + n) of fd when one buffer holds all of
// them, else nullptr.
const uint8_t* readahead_span(ReadAhead& ra, int fd, int64_t offset, size_t n);

// Page pg of fd when a buffer spans it: its bytes and in *valid how many
// of them the file held at the read (0 to a page), else nullptr.
const uint8_t* readahead_page(ReadAhead& ra, int fd, int64_t pg, int* valid);

// After a miss of the cache on page pg of fd: when pg continues a scan,
// fills the scan's buffer from pg with one read and returns the page as
// readahead_page does; otherwise notes the miss and returns nullptr (the
// caller loads the page itself). A failed read
// returns nullptr with *failed set and errno kept.
const uint8_t* readahead_miss(ReadAhead& ra, int fd, int64_t pg, int* valid, bool* failed);

// Whether a miss of page pg of fd would continue a run of misses (and so
// perhaps start a scan); changes nothing.
bool readahead_continues(ReadAhead& ra, int fd, int64_t pg);

// Fills the buffer spanning page pg of fd again from pg (the file has
// grown past what it holds). As readahead_miss.
const uint8_t* readahead_refill(ReadAhead& ra, int fd, int64_t pg, int* valid, bool* failed);

// A write of n bytes at offset that the file took: copied into the
// buffers of fd that span it.
void readahead_wrote(ReadAhead& ra, int fd, const void* buf, size_t n, int64_t offset);

// Drops the buffered bytes of fd (every handle's for -1); the memory is
// kept for the next scan.
void readahead_forget(ReadAhead& ra, int fd);

}  // namespace dx
