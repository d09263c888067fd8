// dxcache: page caches over the file layer, keyed by handle and page
// number. Reads are served from memory when the page is held.
//
// The record cache (4096-byte pages of data files) writes through: every
// write goes to the file at once, in the caller's order, so a record the
// library reports written is in the file. It reads ahead for scans from
// front to back, which then reuse one buffer instead of filling the cache.
//
// The index cache (512-byte blocks) writes back: changed blocks stay in
// memory and go to the file when the handle is closed or truncated, when a
// changed block must make room, at process exit, or on flush(). An index is
// derived data: should those writes fail (or the process die first), the
// data file still holds every record, `zdb check` reports the stale index
// and `zdb reindex` rebuilds it. set_write_back(false) makes it write
// through like the record cache (the tests of undo paths use that).
//
// A handle's pages are flushed and dropped when the file layer closes or
// truncates it, so a handle number reused for another file never sees
// stale pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dx {

class PageCache {
 public:
  // read_ahead (for a cache that writes through): front-to-back scans
  // read many pages at once into a buffer of their own (dxreadahead.h)
  // instead of taking slots.
  PageCache(int page_size, size_t max_pages, bool write_back, bool read_ahead = false);
  ~PageCache();
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // Like sys::file_read_at: bytes read (short only at the end of the file)
  // or -1 with errno set.
  long read(int fd, void* buf, size_t n, int64_t offset);
  // Like sys::file_write_at: n, or -1 with errno set (the pages it touched
  // are then dropped, as their state on disk is unknown).
  long write(int fd, const void* buf, size_t n, int64_t offset);
  // The file's size as this process made it, or -1 with errno set.
  int64_t size(int fd);
  // A number that changes whenever the bytes the cache holds or serves may
  // have changed (a page loaded, changed, written or dropped, a file
  // forgotten, a read or write past the cache); never 0. While it stays,
  // every read of a held page gives what it gave before.
  uint64_t generation() const;
  // A number that changes whenever a file may have been changed through
  // this cache or its pages dropped on a close or truncation (a write, a
  // change in place, a file forgotten, the cache cleared or switched, a
  // changed page dropped unwritten); loading pages and reads, wherever
  // they are served from, leave it. While it stays, bytes read from a file past
  // the cache are what a read through it would give.
  uint64_t changes() const;
  // The page's bytes at offset (which must lie in one page), valid until
  // the next call on this cache; nullptr when fewer than n bytes exist.
  const uint8_t* peek(int fd, int64_t offset, size_t n);
  // Like peek, and *mark becomes a word of the caller's kept with the page
  // (valid as long as the bytes): 0 when the page was loaded or changed
  // since, so a caller can note there that it has checked these bytes.
  const uint8_t* peek_marked(int fd, int64_t offset, size_t n, uint64_t** mark);
  // The bytes of a held, whole page at offset, made writable and marked
  // changed, for a caller that changes them in place; nullptr when the
  // cache writes through or does not hold the whole page (write() then).
  uint8_t* modify(int fd, int64_t offset);
  // Whether any page held is changed and not yet in its file (every other
  // page held has the file's bytes).
  bool holds_changes() const;
  // Asks the processor to fetch the bytes at offset, when their page is
  // held, so that a read of them soon does not wait on memory.
  void prefetch(int fd, int64_t offset);
  // Writes the changed pages of fd (all handles for -1) to the file. 1, or
  // 0 with 1018 recorded when a write failed (those pages are dropped).
  int flush(int fd);
  void forget(int fd);   // flush, then drop every page and the size
  void clear();          // flush everything, then drop everything
  void set_write_back(bool on);  // flushes first when turned off
  // For a cache that writes through: reads of files of 256 KiB and more
  // are served from read-only maps of the file (dxmapped.h) instead of its
  // pages. Off at first.
  void map_large_files(bool on);
  // Misses of pages that follow one another read the pages after them
  // too, with one read (a walk of a tree's leaves in file order). Off at
  // first.
  void read_runs(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

PageCache& index_cache();   // 512-byte index blocks
PageCache& record_cache();  // 4096-byte pages of data files

// flush(fd) on the cache, when it has been made: a cache not made yet holds
// nothing, so a close that never read through it does not make it (and
// take its memory) just to find it empty. 1, or 0 as flush() gives it.
int flush_index_pages(int fd);
int flush_record_pages(int fd);

// Off switch for tests that count or fail individual file operations.
void cache_enable(bool on);
bool cache_enabled();

}  // namespace dx
