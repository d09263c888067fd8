// dxmapped: reads of large data files through read-only maps of the file,
// in windows of 2 MiB, for a write-through page cache. A read served this
// way costs a copy from the system's own cache of the file: no system
// call, and no page of the process's memory filled and zeroed for it. That
// matters for reads at random over a file larger than the page cache (a
// report read through an index), where nearly every read would otherwise
// be a call.
//
// The maps are shared with the file, so they show every write that the
// file took, this process's and any other's, as the file layer's reads do.
// They cover at most the file's size as the cache knows it; a window
// mapped while the file was shorter is mapped again when a read needs more
// of it. At most kWindows windows are mapped at once (64 MiB), the ones
// used longest ago giving way, so the memory that the maps hold is capped
// like the caches'.
//
// Should the file be cut short behind the process's back (another process
// truncating it), touching a mapped page past its end raises SIGBUS. A
// handler installed with the first map catches that during a copy from a
// window: the page is replaced with zeros, the copy ends, the handle's
// windows are dropped and the read is told to take the usual way, which
// then sees the file as it is. A SIGBUS anywhere else gets the action that
// was in force before.
//
// Test seams: the file layer's fault injection counts and fails calls, so
// while a fault is armed no read is served from a map.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dx {

struct MappedWindow {
  int fd = -1;
  int64_t index = -1;       // window number in the file: offset >> kShift
  uint8_t* base = nullptr;  // nullptr: not in use
  int64_t length = 0;       // bytes of the file mapped from the window's start
  uint64_t used = 0;        // when last used, to choose one to give way
};

struct MappedFiles {
  static constexpr int kShift = 21;  // 2 MiB windows
  static constexpr int64_t kWindowBytes = int64_t(1) << kShift;
  static constexpr int kWindows = 32;
  // Files smaller than this (256 KiB) keep to the page cache: few reads, and the
  // tests that count reads of small files count what they always did.
  static constexpr int64_t kFrom = int64_t(256) << 10;
  bool enabled = false;
  MappedWindow windows[kWindows];
  uint64_t tick = 0;
  MappedWindow* last = nullptr;  // the window used last
};

// Copies the n bytes at offset of fd (size: the file's size as the cache
// knows it) into out from a window, mapping it when needed. False when the
// read is to take the usual way: maps off, a small file, bytes past size
// or across two windows, a map the system refused, a fault armed, or a
// page found cut off during the copy.
bool mapped_read(MappedFiles& m, int fd, int64_t size, void* out, size_t n, int64_t offset);

// mapped_read for the window used last alone, without the file's size
// and without mapping anything: the common case of reads near each other.
bool mapped_hit(MappedFiles& m, int fd, void* out, size_t n, int64_t offset);

// The byte at offset of fd when a window holding it is mapped, else
// nullptr (for a prefetch hint; maps nothing).
const uint8_t* mapped_byte(MappedFiles& m, int fd, int64_t offset);

// Unmaps the windows of fd (of every handle for -1).
void mapped_forget(MappedFiles& m, int fd);

}  // namespace dx
