// dxmap: read-only maps of locked files, by handle.
#include "dx/dxmap.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <new>

#include "dx/dxcache.h"
#include "sys/sysfile.h"

namespace dx {

FileMap g_maps[kMapSlots];

namespace {

size_t g_mapped_bytes = 0;  // all maps together

// Room the maps may take together: an eighth of an address-space limit,
// or no bound without one.
size_t room() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return limit.rlim_cur / 8;
  return SIZE_MAX;
}

size_t mark_words(int64_t size) { return static_cast<size_t>((size + kMapBlock - 1) / kMapBlock); }

}  // namespace

bool map_file(int fd) {
  if (fd < 0 || fd >= kMapSlots || !cache_enabled()) return false;
  if (g_maps[fd].bytes != nullptr) return true;
  (void)record_cache();  // made now, so that its forget hook ends the map
  const int64_t size = sys::file_size(fd);
  if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX / 2) return false;
  const size_t bytes = static_cast<size_t>(size);
  if (bytes > room() || g_mapped_bytes > room() - bytes) return false;
  void* m = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) return false;
  // Lookups read it at random: the system's read-ahead would only fetch
  // pages no one asks for.
  (void)::madvise(m, bytes, MADV_RANDOM);
  g_maps[fd] = FileMap{static_cast<const uint8_t*>(m), size, nullptr};
  g_mapped_bytes += bytes;
  return true;
}

void unmap_file(int fd) {
  if (fd < 0) {
    for (int i = 0; i < kMapSlots; ++i)
      if (g_maps[i].bytes != nullptr) unmap_file(i);
    return;
  }
  if (fd >= kMapSlots || g_maps[fd].bytes == nullptr) return;
  FileMap& m = g_maps[fd];
  ::munmap(const_cast<uint8_t*>(m.bytes), static_cast<size_t>(m.size));
  g_mapped_bytes -= static_cast<size_t>(m.size);
  delete[] m.marks;
  m = FileMap{};
}

uint64_t* map_mark(int fd, int64_t offset) {
  if (fd < 0 || fd >= kMapSlots) return nullptr;
  FileMap& m = g_maps[fd];
  if (m.bytes == nullptr || offset < 0 || offset >= m.size) return nullptr;
  if (m.marks == nullptr) {
    m.marks = new (std::nothrow) uint64_t[mark_words(m.size)]();
    if (m.marks == nullptr) return nullptr;
  }
  return &m.marks[offset / kMapBlock];
}

void map_unmark(int fd, int64_t offset, size_t n) {
  if (fd < 0 || fd >= kMapSlots) return;
  FileMap& m = g_maps[fd];
  if (m.marks == nullptr || n == 0 || offset >= m.size) return;
  const int64_t first = offset < 0 ? 0 : offset / kMapBlock;
  int64_t last = (offset + static_cast<int64_t>(n) - 1) / kMapBlock;
  if (last >= static_cast<int64_t>(mark_words(m.size))) last = static_cast<int64_t>(mark_words(m.size)) - 1;
  for (int64_t b = first; b <= last; ++b) m.marks[b] = 0;
}

}  // namespace dx
