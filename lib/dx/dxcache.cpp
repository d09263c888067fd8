// dxcache: page caches of index blocks (write-back) and data file pages
// (write-through).
#include "dx/dxcache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "err/derror.h"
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
    int valid = 0;      // bytes of the page that exist in the file
    bool used = false;
    bool ref = false;   // second-chance bit of the clock
    bool dirty = false; // changed since read or written
  };

  int page_size;
  size_t max_pages;
  bool write_back;
  std::vector<Slot> slots;
  std::vector<uint8_t> data;
  // Per handle, a direct map from page number to slot + 1 (0: not held):
  // page numbers of our files are dense and small, so one array lookup
  // replaces hashing. Pages beyond kMaxMapped are not cached.
  static constexpr int64_t kMaxMapped = int64_t(1) << 24;
  std::unordered_map<int, std::vector<uint32_t>> maps;
  int map_fd = -1;
  std::vector<uint32_t>* map_memo = nullptr;
  std::unordered_map<int, int64_t> sizes;
  int memo_fd = -1;         // the last size looked up
  int64_t memo_size = -1;
  size_t hand = 0;
  size_t dirty = 0;

  Impl(int ps, size_t mp, bool wb) : page_size(ps), max_pages(mp), write_back(wb) { slots.reserve(mp); }

  std::vector<uint32_t>& map_of(int fd) {
    if (fd != map_fd || map_memo == nullptr) {
      map_memo = &maps[fd];
      map_fd = fd;
    }
    return *map_memo;
  }

  void table_put(int fd, int64_t page, uint32_t slot) {
    auto& m = map_of(fd);
    if (static_cast<size_t>(page) >= m.size())
      m.resize(std::max<size_t>(static_cast<size_t>(page) + 1, m.size() * 2), 0);
    m[static_cast<size_t>(page)] = slot + 1;
  }

  void table_erase(int fd, int64_t page) {
    auto& m = map_of(fd);
    if (static_cast<size_t>(page) < m.size()) m[static_cast<size_t>(page)] = 0;
  }

  void table_clear() {
    maps.clear();
    map_fd = -1;
    map_memo = nullptr;
  }

  uint8_t* bytes(uint32_t slot) { return data.data() + static_cast<size_t>(slot) * page_size; }

  Slot* find(int fd, int64_t page, uint32_t* slot) {
    auto& m = map_of(fd);
    if (page < 0 || static_cast<size_t>(page) >= m.size() || m[static_cast<size_t>(page)] == 0) return nullptr;
    *slot = m[static_cast<size_t>(page)] - 1;
    return &slots[*slot];
  }

  // Writes one changed page out; false (errno set) when that fails.
  bool write_out(uint32_t slot) {
    Slot& s = slots[slot];
    if (!s.dirty) return true;
    s.dirty = false;
    --dirty;
    long w = sys::file_write_at(s.fd, bytes(slot), static_cast<size_t>(s.valid), s.page * page_size);
    if (w != s.valid) {
      if (w >= 0) errno = EIO;
      return false;
    }
    return true;
  }

  void drop(uint32_t slot) {
    Slot& s = slots[slot];
    if (!s.used) return;
    if (s.dirty) {
      s.dirty = false;
      --dirty;
    }
    table_erase(s.fd, s.page);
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
      if (s.dirty && !write_out(static_cast<uint32_t>(i)))
        dseterr(derr::kIoError, "index file", errno);
      drop(static_cast<uint32_t>(i));
      return static_cast<uint32_t>(i);
    }
  }

  int64_t size_of(int fd) {
    if (fd == memo_fd) return memo_size;
    auto it = sizes.find(fd);
    int64_t n;
    if (it != sizes.end()) {
      n = it->second;
    } else {
      n = sys::file_size(fd);
      if (n < 0) return n;
      sizes[fd] = n;
    }
    memo_fd = fd;
    memo_size = n;
    return n;
  }

  void set_size(int fd, int64_t n) {
    sizes[fd] = n;
    memo_fd = fd;
    memo_size = n;
  }

  void forget_size(int fd) {
    sizes.erase(fd);
    if (memo_fd == fd) memo_fd = -1;
  }

  // The bytes of a page beyond what the file holds on disk but within the
  // size this process gave it are zeros (changed pages not yet written).
  void extend(Slot& s, uint32_t slot, int64_t size) {
    int64_t want = std::min<int64_t>(page_size, size - s.page * page_size);
    if (want > s.valid) {
      std::memset(bytes(slot) + s.valid, 0, static_cast<size_t>(want - s.valid));
      s.valid = static_cast<int>(want);
    }
  }

  // The page, loaded when missing or when the file has grown past a short
  // copy; nullptr with errno set on a failed read.
  uint8_t* page(int fd, int64_t page, int* valid, uint32_t* out_slot = nullptr) {
    uint32_t slot;
    Slot* s = find(fd, page, &slot);
    if (s != nullptr && s->valid < page_size) {
      int64_t n = size_of(fd);
      if (n > page * page_size + s->valid) {
        if (s->dirty) {
          extend(*s, slot, n);
        } else {
          drop(slot);
          s = nullptr;
        }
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
      table_put(fd, page, slot);
      s = &n;
      if (write_back) {
        int64_t size = size_of(fd);
        if (size > 0) extend(n, slot, size);
      }
    }
    s->ref = true;
    *valid = s->valid;
    if (out_slot != nullptr) *out_slot = slot;
    return bytes(slot);
  }

  int flush(int fd) {
    std::vector<uint32_t> list;
    for (uint32_t i = 0; i < slots.size(); ++i)
      if (slots[i].used && slots[i].dirty && (fd < 0 || slots[i].fd == fd)) list.push_back(i);
    std::sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
      return slots[a].fd != slots[b].fd ? slots[a].fd < slots[b].fd : slots[a].page < slots[b].page;
    });
    int ok = 1;
    for (uint32_t i : list) {
      if (!write_out(i)) {
        dseterr(derr::kIoError, "index file", errno);
        int bad = slots[i].fd;
        drop(i);
        forget_size(bad);
        ok = 0;
      }
    }
    return ok;
  }
};

PageCache::PageCache(int page_size, size_t max_pages, bool write_back)
    : impl_(std::make_unique<Impl>(page_size, max_pages, write_back)) {}
PageCache::~PageCache() = default;

long PageCache::read(int fd, void* buf, size_t n, int64_t offset) {
  if (!g_enabled || (offset + static_cast<int64_t>(n)) / impl_->page_size >= Impl::kMaxMapped)
    return sys::file_read_at(fd, buf, n, offset);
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

const uint8_t* PageCache::peek(int fd, int64_t offset, size_t n) {
  const int ps = impl_->page_size;
  int in = static_cast<int>(offset % ps);
  if (!g_enabled || in + n > static_cast<size_t>(ps) || offset / ps >= Impl::kMaxMapped) return nullptr;
  int valid = 0;
  uint8_t* p = impl_->page(fd, offset / ps, &valid);
  if (p == nullptr || static_cast<size_t>(valid) < in + n) return nullptr;
  return p + in;
}

long PageCache::write(int fd, const void* buf, size_t n, int64_t offset) {
  if (!g_enabled || (offset + static_cast<int64_t>(n)) / impl_->page_size >= Impl::kMaxMapped)
    return sys::file_write_at(fd, buf, n, offset);
  const int ps = impl_->page_size;
  int64_t first = offset / ps;
  int64_t last = n == 0 ? first : (offset + static_cast<int64_t>(n) - 1) / ps;
  const auto* in = static_cast<const uint8_t*>(buf);
  if (impl_->write_back) {
    int64_t size = impl_->size_of(fd);
    if (size < 0) return -1;
    int64_t end = offset + static_cast<int64_t>(n);
    if (end > size) impl_->set_size(fd, end);
    for (int64_t pg = first; pg <= last; ++pg) {
      int64_t lo = std::max(offset, pg * ps);
      int64_t hi = std::min(end, (pg + 1) * ps);
      int at = static_cast<int>(lo - pg * ps);
      uint32_t slot;
      Impl::Slot* s = impl_->find(fd, pg, &slot);
      if (s == nullptr && at == 0 && hi - lo == ps) {
        slot = impl_->take_slot();  // a whole page: no need to read it
        Impl::Slot& ns = impl_->slots[slot];
        ns.used = true;
        ns.fd = fd;
        ns.page = pg;
        ns.key = key_of(fd, pg);
        ns.valid = ps;
        impl_->table_put(fd, pg, slot);
        s = &ns;
      } else if (s == nullptr) {
        int valid;
        if (impl_->page(fd, pg, &valid, &slot) == nullptr) return -1;
        s = &impl_->slots[slot];
      }
      std::memcpy(impl_->bytes(slot) + at, in + (lo - offset), static_cast<size_t>(hi - lo));
      s->valid = std::max(s->valid, static_cast<int>(hi - pg * ps));
      s->ref = true;
      if (!s->dirty) {
        s->dirty = true;
        ++impl_->dirty;
      }
    }
    return static_cast<long>(n);
  }
  long r = sys::file_write_at(fd, buf, n, offset);
  if (r < 0 || static_cast<size_t>(r) != n) {
    int saved = errno;
    for (int64_t pg = first; pg <= last; ++pg) {
      uint32_t slot;
      if (impl_->find(fd, pg, &slot) != nullptr) impl_->drop(slot);
    }
    impl_->forget_size(fd);
    errno = saved;
    return r;
  }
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
  if (it != impl_->sizes.end() && offset + static_cast<int64_t>(n) > it->second)
    impl_->set_size(fd, offset + static_cast<int64_t>(n));
  return r;
}

int64_t PageCache::size(int fd) {
  if (!g_enabled) return sys::file_size(fd);
  return impl_->size_of(fd);
}

int PageCache::flush(int fd) { return impl_->dirty == 0 ? 1 : impl_->flush(fd); }

void PageCache::forget(int fd) {
  if (fd < 0) {
    clear();
    return;
  }
  flush(fd);
  impl_->forget_size(fd);
  for (uint32_t i = 0; i < impl_->slots.size(); ++i)
    if (impl_->slots[i].used && impl_->slots[i].fd == fd) impl_->drop(i);
  impl_->maps.erase(fd);
  impl_->map_fd = -1;
  impl_->map_memo = nullptr;
}

void PageCache::clear() {
  flush(-1);
  impl_->table_clear();
  impl_->sizes.clear();
  impl_->memo_fd = -1;
  for (auto& s : impl_->slots) s = Impl::Slot{};
  impl_->dirty = 0;
}

void PageCache::set_write_back(bool on) {
  if (!on) flush(-1);
  impl_->write_back = on;
}

namespace {

void forget_everywhere(int fd);
void flush_at_exit();

PageCache& make(int page_size, size_t max_pages, bool write_back) {
  static bool hooked = false;
  if (!hooked) {
    sys::file_forget_hook(forget_everywhere);
    std::atexit(flush_at_exit);
    hooked = true;
  }
  return *new PageCache(page_size, max_pages, write_back);  // lives for the process
}

}  // namespace

// 64 MiB each at most; pages are allocated only as they are used.
PageCache& index_cache() {
  static PageCache& c = make(512, 131072, true);
  return c;
}

PageCache& record_cache() {
  static PageCache& c = make(4096, 16384, false);
  return c;
}

namespace {
void forget_everywhere(int fd) {
  index_cache().forget(fd);
  record_cache().forget(fd);
}
void flush_at_exit() { index_cache().flush(-1); }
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
