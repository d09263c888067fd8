// dxcache: a write-through page cache over the file layer, keyed by handle
// and page number. Reads are served from memory when the page is held;
// every write goes to the file at once, in the caller's order, and then
// updates the pages held, so the order of writes on disk (which the record
// routines rely on to never lose a record) is exactly the order of calls.
// The index layer keeps 512-byte blocks in one cache; the record routines
// keep 4096-byte pages of data files in another.
//
// A handle's pages are dropped when the file layer closes it, so a handle
// number reused for another file never sees stale pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dx {

class PageCache {
 public:
  PageCache(int page_size, size_t max_pages);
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
  void forget(int fd);   // drop every page and the size of this handle
  void clear();          // drop everything

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

PageCache& index_cache();   // 512-byte index blocks
PageCache& record_cache();  // 4096-byte pages of data files

// Off switch for tests that count or fail individual file operations.
void cache_enable(bool on);
bool cache_enabled();

}  // namespace dx
