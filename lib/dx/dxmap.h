// dxmap: read-only maps of the data and index files of a data file that
// this process holds locked (dlockf on a file opened for reading). While
// the lock holds, no other process that keeps the library's rules changes
// or shortens these files, so their bytes can be read in place: a lookup
// at random over a file many times the page caches then costs no read
// call, and the system's own cache of the file serves it.
//
// The page caches stay in front of a map: a page a cache holds is read
// from the cache (the index cache keeps changed blocks back), and a map
// serves only what no cache holds. This process's own writes go to the
// file through the caches, which a shared map sees at once; each block
// written or taken into a cache loses its mark (a word kept per 512-byte
// block, as the caches keep one per page, for a caller that checks the
// bytes once). The bytes past the size the file had when mapped are read
// through the caches.
//
// A map ends when the file is unlocked, closed or truncated (the caches'
// forget hook), and is not made again for that handle before the next
// lock. Under an address-space limit the maps together take at most an
// eighth of it; a map that cannot be made leaves the reads to the caches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dx {

inline constexpr int kMapBlock = 512;  // bytes per mark

struct FileMap {
  const uint8_t* bytes = nullptr;  // nullptr: not mapped
  int64_t size = 0;                // bytes mapped, from offset 0
  uint64_t* marks = nullptr;       // one word per block, made when first asked
};

// Maps fd read-only, whole, as its size is now; false when it is not
// mapped (an empty file, no room, the caches off, a handle of 1024 or
// more). A handle mapped already keeps its map.
bool map_file(int fd);
// Ends the map of fd (every map for -1); nothing when there is none.
void unmap_file(int fd);

// The maps by handle; read through file_map.
inline constexpr int kMapSlots = 1024;
extern FileMap g_maps[kMapSlots];

// The map of fd, or nullptr when it has none.
inline const FileMap* file_map(int fd) {
  if (fd < 0 || fd >= kMapSlots || g_maps[fd].bytes == nullptr) return nullptr;
  return &g_maps[fd];
}
// The mark of the block at offset of a mapped fd (offset < its size), or
// nullptr when the marks cannot be made.
uint64_t* map_mark(int fd, int64_t offset);
// Forgets the marks of the blocks within [offset, offset + n) of fd.
void map_unmark(int fd, int64_t offset, size_t n);

}  // namespace dx
