// dxcache: write-through page caches of index blocks and data file pages.
#include "dx/dxcache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "sys/sysfile.h"

namespace dx {
namespace {

bool g_enabled = true;

uint64_t key_of(int fd, int64_t page) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(fd)) << 40) ^ static_cast<uint64_t>(page);
}

}  // namespace

struct PageCache::Impl {
  struct Slot {
    uint64_t key = 0;
    int fd = -1;
    int64_t page = -1;
    int valid = 0;     // bytes of the page that exist in the file
    bool used = false;
    bool ref = false;  // second-chance bit of the clock
  };

  int page_size;
  size_t max_pages;
  std::vector<Slot> slots;
  std::vector<uint8_t> data;
  std::unordered_map<uint64_t, uint32_t> where;
  std::unordered_map<int, int64_t> sizes;
  size_t hand = 0;

  Impl(int ps, size_t mp) : page_size(ps), max_pages(mp) {}

  uint8_t* bytes(uint32_t slot) { return data.data() + static_cast<size_t>(slot) * page_size; }

  Slot* find(int fd, int64_t page, uint32_t* slot) {
    auto it = where.find(key_of(fd, page));
    if (it == where.end()) return nullptr;
    Slot& s = slots[it->second];
    if (s.fd != fd || s.page != page) return nullptr;
    *slot = it->second;
    return &s;
  }

  void drop(uint32_t slot) {
    Slot& s = slots[slot];
    if (!s.used) return;
    where.erase(s.key);
    s = Slot{};
  }

  uint32_t take_slot() {
    if (slots.size() < max_pages) {
      slots.emplace_back();
      data.resize(slots.size() * static_cast<size_t>(page_size));
      return static_cast<uint32_t>(slots.size() - 1);
    }
    for (;;) {
      size_t i = hand;
      hand = (hand + 1) % slots.size();
      Slot& s = slots[i];
      if (!s.used) return static_cast<uint32_t>(i);
      if (s.ref) {
        s.ref = false;
        continue;
      }
      drop(static_cast<uint32_t>(i));
      return static_cast<uint32_t>(i);
    }
  }

  int64_t size_of(int fd) {
    auto it = sizes.find(fd);
    if (it != sizes.end()) return it->second;
    int64_t n = sys::file_size(fd);
    if (n >= 0) sizes[fd] = n;
    return n;
  }

  // The page, loaded when missing or when the file has grown past a short
  // copy; nullptr with errno set on a failed read.
  uint8_t* page(int fd, int64_t page, int* valid) {
    uint32_t slot;
    Slot* s = find(fd, page, &slot);
    if (s != nullptr && s->valid < page_size) {
      int64_t n = size_of(fd);
      if (n < 0 || n > page * page_size + s->valid) {
        drop(slot);
        s = nullptr;
      }
    }
    if (s == nullptr) {
      slot = take_slot();
      long r = sys::file_read_at(fd, bytes(slot), static_cast<size_t>(page_size), page * page_size);
      if (r < 0) return nullptr;
      Slot& n = slots[slot];
      n.used = true;
      n.fd = fd;
      n.page = page;
      n.key = key_of(fd, page);
      n.valid = static_cast<int>(r);
      where[n.key] = slot;
      s = &n;
    }
    s->ref = true;
    *valid = s->valid;
    return bytes(slot);
  }
};

PageCache::PageCache(int page_size, size_t max_pages)
    : impl_(std::make_unique<Impl>(page_size, max_pages)) {}
PageCache::~PageCache() = default;

long PageCache::read(int fd, void* buf, size_t n, int64_t offset) {
  if (!g_enabled) return sys::file_read_at(fd, buf, n, offset);
  auto* out = static_cast<uint8_t*>(buf);
  const int ps = impl_->page_size;
  size_t done = 0;
  while (done < n) {
    int64_t pos = offset + static_cast<int64_t>(done);
    int64_t pg = pos / ps;
    int in = static_cast<int>(pos % ps);
    int valid = 0;
    uint8_t* p = impl_->page(fd, pg, &valid);
    if (p == nullptr) return -1;
    if (valid <= in) break;
    size_t take = std::min(n - done, static_cast<size_t>(valid - in));
    std::memcpy(out + done, p + in, take);
    done += take;
    if (in + static_cast<int>(take) < ps) break;  // end of the file
  }
  return static_cast<long>(done);
}

long PageCache::write(int fd, const void* buf, size_t n, int64_t offset) {
  if (!g_enabled) return sys::file_write_at(fd, buf, n, offset);
  const int ps = impl_->page_size;
  long r = sys::file_write_at(fd, buf, n, offset);
  int64_t first = offset / ps;
  int64_t last = n == 0 ? first : (offset + static_cast<int64_t>(n) - 1) / ps;
  if (r < 0 || static_cast<size_t>(r) != n) {
    int saved = errno;
    for (int64_t pg = first; pg <= last; ++pg) {
      uint32_t slot;
      if (impl_->find(fd, pg, &slot) != nullptr) impl_->drop(slot);
    }
    impl_->sizes.erase(fd);
    errno = saved;
    return r;
  }
  const auto* in = static_cast<const uint8_t*>(buf);
  for (int64_t pg = first; pg <= last; ++pg) {
    uint32_t slot;
    Impl::Slot* s = impl_->find(fd, pg, &slot);
    if (s == nullptr) continue;
    int64_t lo = std::max(offset, pg * ps);
    int64_t hi = std::min(offset + static_cast<int64_t>(n), (pg + 1) * ps);
    int at = static_cast<int>(lo - pg * ps);
    if (at > s->valid) {
      impl_->drop(slot);  // a hole before the write: reload when needed
      continue;
    }
    std::memcpy(impl_->bytes(slot) + at, in + (lo - offset), static_cast<size_t>(hi - lo));
    s->valid = std::max(s->valid, static_cast<int>(hi - pg * ps));
  }
  auto it = impl_->sizes.find(fd);
  if (it != impl_->sizes.end()) it->second = std::max(it->second, offset + static_cast<int64_t>(n));
  return r;
}

int64_t PageCache::size(int fd) {
  if (!g_enabled) return sys::file_size(fd);
  return impl_->size_of(fd);
}

void PageCache::forget(int fd) {
  if (fd < 0) {
    clear();
    return;
  }
  impl_->sizes.erase(fd);
  for (uint32_t i = 0; i < impl_->slots.size(); ++i)
    if (impl_->slots[i].used && impl_->slots[i].fd == fd) impl_->drop(i);
}

void PageCache::clear() {
  impl_->where.clear();
  impl_->sizes.clear();
  for (auto& s : impl_->slots) s = Impl::Slot{};
}

namespace {

void forget_everywhere(int fd);

PageCache& make(int page_size, size_t max_pages) {
  static bool hooked = false;
  if (!hooked) {
    sys::file_forget_hook(forget_everywhere);
    hooked = true;
  }
  return *new PageCache(page_size, max_pages);  // lives for the process
}

}  // namespace

// 64 MiB each at most; pages are allocated only as they are used.
PageCache& index_cache() {
  static PageCache& c = make(512, 131072);
  return c;
}

PageCache& record_cache() {
  static PageCache& c = make(4096, 16384);
  return c;
}

namespace {
void forget_everywhere(int fd) {
  index_cache().forget(fd);
  record_cache().forget(fd);
}
}  // namespace

void cache_enable(bool on) {
  if (!on) {
    index_cache().clear();
    record_cache().clear();
  }
  g_enabled = on;
}

bool cache_enabled() { return g_enabled; }

}  // namespace dx
