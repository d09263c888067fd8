// dxmapped: reads of large data files through read-only maps (see
// dxmapped.h).
#include "dx/dxmapped.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "sys/sysfile.h"

namespace dx {
namespace {

// The copy under way, for the SIGBUS handler. The caches are used from one
// thread, and the signal comes to the thread whose access faulted.
volatile uintptr_t g_copy_from = 0;
volatile uintptr_t g_copy_to = 0;
volatile sig_atomic_t g_copying = 0;
volatile sig_atomic_t g_cut = 0;  // a page of the copy was past the file's end
long g_page_size = 4096;
struct sigaction g_before {};
bool g_installed = false;

void on_bus(int sig, siginfo_t* info, void* context) {
  (void)sig;
  (void)context;
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  if (g_copying != 0 && at >= g_copy_from && at < g_copy_to) {
    // Zeros in place of the page the file no longer has: the copy goes on,
    // and its caller, told by g_cut, throws it away.
    void* page = reinterpret_cast<void*>(at & ~static_cast<uintptr_t>(g_page_size - 1));
    if (::mmap(page, static_cast<size_t>(g_page_size), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      g_cut = 1;
      return;
    }
  }
  // Not ours: the action in force before, under which the access faults
  // again.
  (void)::sigaction(SIGBUS, &g_before, nullptr);
}

void install_handler() {
  if (g_installed) return;
  g_installed = true;
  g_page_size = ::sysconf(_SC_PAGESIZE);
  if (g_page_size <= 0) g_page_size = 4096;
  struct sigaction sa {};
  sa.sa_sigaction = on_bus;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  (void)::sigaction(SIGBUS, &sa, &g_before);
}

void unmap(MappedFiles& m, MappedWindow& w) {
  if (w.base != nullptr) sys::file_unmap(w.base, static_cast<size_t>(w.length));
  if (m.last == &w) m.last = nullptr;
  w = MappedWindow{};
}

MappedWindow* find(MappedFiles& m, int fd, int64_t index) {
  for (MappedWindow& w : m.windows)
    if (w.base != nullptr && w.fd == fd && w.index == index) return &w;
  return nullptr;
}

// Window `index` of fd mapped over as much of it as the file holds (size);
// `held` is its map of before, too short, or nullptr. nullptr when the
// system refuses.
MappedWindow* map_window(MappedFiles& m, int fd, int64_t index, int64_t size, MappedWindow* held) {
  MappedWindow* w = held;
  if (w == nullptr) {
    w = &m.windows[0];
    for (MappedWindow& c : m.windows) {
      if (c.base == nullptr) {
        w = &c;
        break;
      }
      if (c.used < w->used) w = &c;
    }
  }
  unmap(m, *w);
  const int64_t start = index << MappedFiles::kShift;
  const int64_t length = std::min(MappedFiles::kWindowBytes, size - start);
  if (length <= 0) return nullptr;
  install_handler();
  const void* p = sys::file_map(fd, start, static_cast<size_t>(length));
  if (p == nullptr) return nullptr;
  w->fd = fd;
  w->index = index;
  w->base = static_cast<uint8_t*>(const_cast<void*>(p));
  w->length = length;
  return w;
}

}  // namespace

namespace {

// Copies n bytes from a window into out; false when a page of them was
// found cut off (the windows of fd are then dropped).
bool guarded_copy(MappedFiles& m, int fd, const uint8_t* from, void* out, size_t n) {
  g_copy_from = reinterpret_cast<uintptr_t>(from);
  g_copy_to = reinterpret_cast<uintptr_t>(from) + n;
  g_copying = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_copying = 0;
  if (g_cut == 0) return true;
  g_cut = 0;
  mapped_forget(m, fd);
  return false;
}

}  // namespace

bool mapped_hit(MappedFiles& m, int fd, void* out, size_t n, int64_t offset) {
  MappedWindow* w = m.last;
  if (w == nullptr || w->fd != fd || offset < 0 || n == 0 || (offset >> MappedFiles::kShift) != w->index)
    return false;
  const int64_t within = offset - (w->index << MappedFiles::kShift);
  // Within the map, so within the size it was made for: a size this
  // process knows only grows, or its windows go (a file cut short by
  // another process is caught by the copy).
  if (within > w->length - static_cast<int64_t>(n) || sys::read_fault_armed()) return false;
  return guarded_copy(m, fd, w->base + within, out, n);
}

bool mapped_read(MappedFiles& m, int fd, int64_t size, void* out, size_t n, int64_t offset) {
  if (!m.enabled || size < MappedFiles::kFrom || offset < 0 || n == 0 ||
      offset > size - static_cast<int64_t>(n) || sys::read_fault_armed())
    return false;
  const int64_t index = offset >> MappedFiles::kShift;
  if (((offset + static_cast<int64_t>(n) - 1) >> MappedFiles::kShift) != index) return false;
  const int64_t within = offset - (index << MappedFiles::kShift);
  MappedWindow* w = m.last;
  if (w == nullptr || w->fd != fd || w->index != index) w = find(m, fd, index);
  if (w == nullptr || within + static_cast<int64_t>(n) > w->length) {
    w = map_window(m, fd, index, size, w);
    if (w == nullptr || within + static_cast<int64_t>(n) > w->length) return false;
  }
  w->used = ++m.tick;
  m.last = w;
  return guarded_copy(m, fd, w->base + within, out, n);
}

const uint8_t* mapped_byte(MappedFiles& m, int fd, int64_t offset) {
  if (!m.enabled || offset < 0) return nullptr;
  const int64_t index = offset >> MappedFiles::kShift;
  MappedWindow* w = m.last;
  if (w == nullptr || w->fd != fd || w->index != index) w = find(m, fd, index);
  const int64_t within = offset - (index << MappedFiles::kShift);
  if (w == nullptr || within >= w->length) return nullptr;
  return w->base + within;
}

void mapped_forget(MappedFiles& m, int fd) {
  for (MappedWindow& w : m.windows)
    if (w.base != nullptr && (fd < 0 || w.fd == fd)) unmap(m, w);
}

}  // namespace dx
