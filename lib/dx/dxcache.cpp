// dxcache: page caches of index blocks (write-back) and data file pages
// (write-through).
#include "dx/dxcache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unordered_map>
#include <vector>

#include "dx/dxmap.h"
#include "dx/dxmapped.h"
#include "dx/dxreadahead.h"
#include "err/derror.h"
#include "sys/sysfile.h"

namespace dx {
namespace {

bool g_enabled = true;

constexpr uint32_t kNone = UINT32_MAX;  // end of a handle's list of slots

}  // namespace

struct PageCache::Impl {
  struct Slot {
    int fd = -1;
    int64_t page = -1;
    int valid = 0;      // bytes of the page that exist in the file
    bool used = false;
    bool dirty = false; // changed since read or written
    uint32_t prev = kNone;  // the neighbours in its handle's list
    uint32_t next = kNone;
  };

  // What is held of one handle: a direct map from page number to slot + 1
  // (0: not held) — page numbers of our files are dense and small, so one
  // array lookup replaces hashing — and the list of its slots, so that
  // flushing or forgetting a handle costs its own pages, not the cache's.
  // Pages beyond kMaxMapped are not cached. A map entry also says whether
  // the page is held whole (kWhole), so that a hit on a whole page reads
  // nothing but the map entry and the page itself.
  struct Handle {
    std::vector<uint32_t> map;
    uint32_t head = kNone;
  };
  static constexpr int64_t kMaxMapped = int64_t(1) << 24;
  static constexpr uint32_t kWhole = uint32_t(1) << 31;

  int page_size;
  size_t max_pages;
  bool write_back;
  std::vector<Slot> slots;
  // The second-chance bits of the clock, one byte per slot, apart from the
  // slots so that a hit touches a small, dense array.
  std::vector<uint8_t> refs;
  // A word per slot for the cache's user (see peek_marked), 0 whenever the
  // page is loaded or its bytes change.
  std::vector<uint64_t> marks;
  std::vector<uint32_t> free_slots;  // slots below slots.size() that hold nothing
  // A flush writes up to this many pages that follow one another at once,
  // gathered in staging.
  static constexpr size_t kFlushRun = 512;
  std::vector<uint8_t> staging;
  std::vector<uint32_t> around;  // write_around's run
  // The page bytes: one region reserved for max_pages at once (the system
  // gives memory only as pages are touched), so it never moves, asked for
  // in huge pages where the system has them: a cache of this size is read
  // at random, and small pages would cost a translation miss per access.
  // Its first kSmallBytes keep small pages: a run that touches only a few
  // pages of the cache (a small file) would otherwise have the system zero
  // a huge page for each of its first touches.
  // Freed slots are taken again before new ones, so the memory touched is
  // what the process holds at once, not what it ever held.
  static constexpr size_t kSmallBytes = size_t(4) << 20;
  uint8_t* data = nullptr;
  size_t data_bytes = 0;
  std::vector<uint8_t> fallback;
  std::unordered_map<int, Handle> handles;
  int memo_handle_fd = -1;  // the last handle looked up
  Handle* memo_handle = nullptr;
  // The sizes known, of handles below kDirectSizes in an array indexed by
  // the handle (-1: not known; a report reads several files in turn, each
  // size is one load away), of the others in the map.
  static constexpr int kDirectSizes = 1024;
  std::vector<int64_t> direct_sizes;
  std::unordered_map<int, int64_t> sizes;
  int memo_fd = -1;         // the last size looked up in the map
  int64_t memo_size = -1;
  size_t hand = 0;
  size_t dirty = 0;
  // Goes up whenever what the cache holds may differ from before: a page
  // loaded, changed, written or dropped, or a read or write past the cache.
  uint64_t generation = 1;
  uint64_t changes = 1;  // writes, changes in place, files forgotten (changes())
  bool read_ahead;
  // Misses near one another in one file (a walk of the leaves of a tree
  // built in order, whose inner nodes lie among them): from the second in
  // a row on, a miss reads the pages after it too, with one read, into
  // slots of their own — 8 at first, twice as many each time the run goes
  // on, up to kMaxRun — instead of one read a page. A miss continues the
  // run when it lies within kNear pages of the one before or of the end of
  // the pages read. Only pages held by no slot when the read is made are
  // taken from it: a changed page is never replaced by the file's older
  // bytes. Misses at random over a large file are rarely near one another,
  // and so read a page each as before. Turned on for the index cache.
  static constexpr int64_t kFirstRun = 8;
  static constexpr int64_t kMaxRun = 128;
  static constexpr int64_t kNear = 64;
  bool runs = false;
  int run_fd = -1;
  int64_t run_last = -1;  // the last miss
  int64_t run_end = -1;   // the page after the last run read
  int64_t run_length = 0;
  std::vector<uint8_t> run_bytes;
  std::vector<uint8_t> run_held;
  ReadAhead scans;  // front-to-back scans, when read_ahead and writing through
  MappedFiles maps;  // reads of large files through maps, when turned on

  // Reads at random over a file many times larger than the cache (a
  // report or lookups through an index at ten million records): once a
  // window of kWindow page lookups found fewer than a quarter of their
  // pages held while the cache was full, a miss reads just the bytes asked
  // for, straight into the caller's buffer, rather than a whole page into
  // a slot that would most likely be taken again before that page is read
  // again. The cost of such a miss is then the call alone, not the copy of
  // a page. Every eighth of these misses, and a miss of the page missed
  // just before, still loads its page, so that reads that turn to pages
  // near each other soon find them held again and the window ends it.
  // Writing-through caches with read_ahead only (the record cache).
  static constexpr uint32_t kWindow = 1024;
  uint32_t window_reads = 0;
  uint32_t window_hits = 0;
  bool sparse = false;
  uint32_t sparse_misses = 0;
  int last_miss_fd = -1;
  int64_t last_miss_page = -1;

  // Under an address-space limit (ulimit -v) the cache takes at most an
  // eighth of it, so that the program keeps room for its other work; when
  // even that region cannot be reserved it halves it, down to kMinPages,
  // and below that takes a heap block of kMinPages.
  static constexpr size_t kMinPages = 64;

  Impl(int ps, size_t mp, bool wb, bool ra) : page_size(ps), max_pages(mp), write_back(wb), read_ahead(ra) {
    readahead_init(scans, ps);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      max_pages = std::clamp<size_t>(limit.rlim_cur / 8 / static_cast<size_t>(ps), kMinPages, max_pages);
    void* m = MAP_FAILED;
    for (;;) {
      data_bytes = max_pages * static_cast<size_t>(ps);
      m = ::mmap(nullptr, data_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (m != MAP_FAILED || max_pages <= kMinPages) break;
      max_pages = std::max(kMinPages, max_pages / 2);
    }
    if (m == MAP_FAILED) {
      fallback.assign(data_bytes, 0);
      data = fallback.data();
    } else {
      if (data_bytes > kSmallBytes)
        (void)::madvise(static_cast<uint8_t*>(m) + kSmallBytes, data_bytes - kSmallBytes, MADV_HUGEPAGE);
      data = static_cast<uint8_t*>(m);
    }
    slots.reserve(max_pages);
    refs.reserve(max_pages);
    marks.reserve(max_pages);
  }
  ~Impl() {
    mapped_forget(maps, -1);
    if (fallback.empty() && data != nullptr) ::munmap(data, data_bytes);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  Handle& handle_of(int fd) {
    if (fd != memo_handle_fd || memo_handle == nullptr) {
      memo_handle = &handles[fd];
      memo_handle_fd = fd;
    }
    return *memo_handle;
  }

  void forget_handle_memo() {
    memo_handle_fd = -1;
    memo_handle = nullptr;
  }

  // Makes a taken slot the holder of (fd, page): mapped and linked first in
  // the handle's list.
  Slot& hold(int fd, int64_t page, uint32_t slot, int valid) {
    Handle& h = handle_of(fd);
    if (static_cast<size_t>(page) >= h.map.size())
      h.map.resize(std::max<size_t>(static_cast<size_t>(page) + 1, h.map.size() * 2), 0);
    h.map[static_cast<size_t>(page)] = (slot + 1) | (valid == page_size ? kWhole : 0);
    ++generation;
    // Held, the page is read and changed here, no longer through a map.
    map_unmark(fd, page * page_size, static_cast<size_t>(page_size));
    Slot& s = slots[slot];
    s = Slot{};
    s.used = true;
    s.fd = fd;
    s.page = page;
    s.valid = valid;
    s.next = h.head;
    if (h.head != kNone) slots[h.head].prev = slot;
    h.head = slot;
    refs[slot] = 0;
    marks[slot] = 0;
    return s;
  }

  // Sets the bytes of a held page that exist, and its map entry's kWhole.
  void set_valid(Slot& s, uint32_t slot, int valid) {
    ++generation;
    s.valid = valid;
    marks[slot] = 0;
    Handle& h = handle_of(s.fd);
    if (static_cast<size_t>(s.page) < h.map.size())
      h.map[static_cast<size_t>(s.page)] = (slot + 1) | (valid == page_size ? kWhole : 0);
  }

  uint8_t* bytes(uint32_t slot) { return data + static_cast<size_t>(slot) * page_size; }

  Slot* find(int fd, int64_t page, uint32_t* slot) {
    auto& m = handle_of(fd).map;
    if (page < 0 || static_cast<size_t>(page) >= m.size() || m[static_cast<size_t>(page)] == 0) return nullptr;
    *slot = (m[static_cast<size_t>(page)] & ~kWhole) - 1;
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
      ++changes;  // the file does not hold what was read
      if (w >= 0) errno = EIO;
      return false;
    }
    return true;
  }

  // Empties a slot: unmapped and unlinked from its handle, its change (if
  // any) discarded. The caller gives it back or reuses it.
  void release(uint32_t slot) {
    ++generation;
    Slot& s = slots[slot];
    if (s.dirty) {
      --dirty;
      ++changes;  // a change lost: the file may not hold what was read
    }
    Handle& h = handle_of(s.fd);
    if (static_cast<size_t>(s.page) < h.map.size()) h.map[static_cast<size_t>(s.page)] = 0;
    if (s.prev != kNone) slots[s.prev].next = s.next; else h.head = s.next;
    if (s.next != kNone) slots[s.next].prev = s.prev;
    s = Slot{};
  }

  void drop(uint32_t slot) {
    if (!slots[slot].used) return;
    release(slot);
    free_slots.push_back(slot);
  }

  // A slot to fill: a freed one, a new one while the cache has room, else
  // the clock's choice (written out first when changed). Every slot below
  // slots.size() that holds nothing is on free_slots, so the clock only
  // meets held slots.
  uint32_t take_slot() {
    if (!free_slots.empty()) {
      uint32_t i = free_slots.back();
      free_slots.pop_back();
      return i;
    }
    if (slots.size() < max_pages) {
      slots.emplace_back();
      refs.push_back(0);
      marks.push_back(0);
      return static_cast<uint32_t>(slots.size() - 1);
    }
    for (;;) {
      size_t i = hand;
      hand = (hand + 1) % slots.size();
      Slot& s = slots[i];
      if (refs[i] != 0) {
        refs[i] = 0;
        continue;
      }
      if (s.dirty && !write_around(static_cast<uint32_t>(i)))
        dseterr(derr::kIoError, "index file", errno);
      release(static_cast<uint32_t>(i));
      return static_cast<uint32_t>(i);
    }
  }

  static bool direct(int fd) { return fd >= 0 && fd < kDirectSizes; }

  // The size this process knows of fd, or -1.
  int64_t known_size(int fd) {
    if (direct(fd)) return static_cast<size_t>(fd) < direct_sizes.size() ? direct_sizes[static_cast<size_t>(fd)] : -1;
    if (fd == memo_fd) return memo_size;
    auto it = sizes.find(fd);
    if (it == sizes.end()) return -1;
    memo_fd = fd;
    memo_size = it->second;
    return it->second;
  }

  int64_t size_of(int fd) {
    if (const int64_t k = known_size(fd); k >= 0) return k;
    const int64_t n = sys::file_size(fd);
    if (n >= 0) set_size(fd, n);
    return n;
  }

  void set_size(int fd, int64_t n) {
    if (direct(fd)) {
      if (static_cast<size_t>(fd) >= direct_sizes.size()) direct_sizes.resize(static_cast<size_t>(fd) + 1, -1);
      direct_sizes[static_cast<size_t>(fd)] = n;
      return;
    }
    sizes[fd] = n;
    memo_fd = fd;
    memo_size = n;
  }

  void forget_size(int fd) {
    if (direct(fd)) {
      if (static_cast<size_t>(fd) < direct_sizes.size()) direct_sizes[static_cast<size_t>(fd)] = -1;
      return;
    }
    sizes.erase(fd);
    if (memo_fd == fd) memo_fd = -1;
  }

  // The bytes of a page beyond what the file holds on disk but within the
  // size this process gave it are zeros (changed pages not yet written).
  void extend(Slot& s, uint32_t slot, int64_t size) {
    int64_t want = std::min<int64_t>(page_size, size - s.page * page_size);
    if (want > s.valid) {
      std::memset(bytes(slot) + s.valid, 0, static_cast<size_t>(want - s.valid));
      set_valid(s, slot, static_cast<int>(want));
    }
  }

  // The bytes [offset, offset + n) of fd in place in its map (dxmap.h),
  // when it has one that spans them and no page of them is held here (a
  // held page may be newer than the file); else nullptr.
  const uint8_t* from_map(int fd, int64_t offset, size_t n) {
    const FileMap* fm = file_map(fd);
    if (fm == nullptr || offset < 0 || n > static_cast<size_t>(fm->size) ||
        offset > fm->size - static_cast<int64_t>(n))
      return nullptr;
    if (write_back && n > 0) {
      const auto& m = handle_of(fd).map;
      for (int64_t pg = offset / page_size; pg <= (offset + static_cast<int64_t>(n) - 1) / page_size; ++pg)
        if (static_cast<size_t>(pg) < m.size() && m[static_cast<size_t>(pg)] != 0) return nullptr;
    }
    return fm->bytes + offset;
  }

  // The page, loaded when missing or when the file has grown past a short
  // copy; nullptr with errno set on a failed read.
  uint8_t* page(int fd, int64_t page, int* valid, uint32_t* out_slot = nullptr) {
    // The common case first: a whole page held.
    if (const auto& m = handle_of(fd).map; page >= 0 && static_cast<size_t>(page) < m.size()) {
      const uint32_t e = m[static_cast<size_t>(page)];
      if ((e & kWhole) != 0) {
        const uint32_t slot = (e & ~kWhole) - 1;
        refs[slot] = 1;
        *valid = page_size;
        if (out_slot != nullptr) *out_slot = slot;
        return bytes(slot);
      }
    }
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
    if (s == nullptr && runs) {
      if (uint8_t* p = load_run(fd, page, valid, out_slot)) return p;
    }
    if (s == nullptr) {
      slot = take_slot();
      long r = sys::file_read_at(fd, bytes(slot), static_cast<size_t>(page_size), page * page_size);
      if (r < 0) {
        int saved = errno;
        free_slots.push_back(slot);
        errno = saved;
        return nullptr;
      }
      s = &hold(fd, page, slot, static_cast<int>(r));
      if (write_back) {
        int64_t size = size_of(fd);
        if (size > 0) extend(*s, slot, size);
      }
    }
    refs[slot] = 1;
    *valid = s->valid;
    if (out_slot != nullptr) *out_slot = slot;
    return bytes(slot);
  }

  // After a miss of page pg of fd (no slot holds it): when it continues a
  // run of misses near one another, reads it and the pages after it (see runs) and returns
  // it as page() does; else notes the miss and returns nullptr (also when
  // the read fails or finds no whole page: the usual load then decides).
  uint8_t* load_run(int fd, int64_t pg, int* valid, uint32_t* out_slot) {
    const bool continues = fd == run_fd && pg >= run_last - kNear && pg <= std::max(run_last, run_end) + kNear;
    run_fd = fd;
    run_last = pg;
    if (!continues) {
      run_length = 0;
      run_end = -1;
      return nullptr;
    }
    run_length = std::clamp<int64_t>(run_length * 2, kFirstRun, kMaxRun);
    const int64_t n = std::min(run_length, kMaxMapped - pg);
    if (n < 2) return nullptr;
    const auto& m = handle_of(fd).map;
    run_held.assign(static_cast<size_t>(n), 0);
    for (int64_t i = 0; i < n; ++i)
      run_held[static_cast<size_t>(i)] = static_cast<size_t>(pg + i) < m.size() && m[static_cast<size_t>(pg + i)] != 0;
    const size_t ps = static_cast<size_t>(page_size);
    run_bytes.resize(static_cast<size_t>(n) * ps);
    const long r = sys::file_read_at(fd, run_bytes.data(), run_bytes.size(), pg * page_size);
    if (r < static_cast<long>(ps)) return nullptr;
    const int64_t whole = r / page_size;
    ++generation;
    for (int64_t i = 1; i < whole; ++i) {
      if (run_held[static_cast<size_t>(i)] != 0) continue;
      const uint32_t slot = take_slot();
      hold(fd, pg + i, slot, page_size);
      std::memcpy(bytes(slot), run_bytes.data() + static_cast<size_t>(i) * ps, ps);
    }
    run_end = pg + whole;
    const uint32_t slot = take_slot();
    hold(fd, pg, slot, page_size);
    std::memcpy(bytes(slot), run_bytes.data(), ps);
    refs[slot] = 1;
    *valid = page_size;
    if (out_slot != nullptr) *out_slot = slot;
    return bytes(slot);
  }

  // For a write-through cache: page pg from the cache when it holds it
  // whole, else from a scan's buffer, else loaded by page().
  const uint8_t* page_or_scan(int fd, int64_t pg, int* valid) {
    if (const auto& m = handle_of(fd).map; pg >= 0 && static_cast<size_t>(pg) < m.size()) {
      const uint32_t e = m[static_cast<size_t>(pg)];
      if ((e & kWhole) != 0) {
        const uint32_t slot = (e & ~kWhole) - 1;
        refs[slot] = 1;
        *valid = page_size;
        return bytes(slot);
      }
    }
    bool failed = false;
    const uint8_t* p = readahead_page(scans, fd, pg, valid);
    if (p != nullptr && *valid < page_size) {
      // Short at the end of the file: read again should the file have
      // grown since.
      int64_t n = size_of(fd);
      if (n < 0) return nullptr;
      if (n <= pg * page_size + *valid) return p;
      ++generation;
      if (pg + scans.pages < kMaxMapped) return readahead_refill(scans, fd, pg, valid, &failed);
      readahead_forget(scans, fd);
      return page(fd, pg, valid);
    }
    if (p != nullptr) return p;
    uint32_t slot;
    // (A buffer never reaches the pages beyond kMaxMapped, which reads and
    // writes take to the file directly.)
    if (find(fd, pg, &slot) == nullptr && pg + scans.pages < kMaxMapped) {
      ++generation;
      p = readahead_miss(scans, fd, pg, valid, &failed);
      if (p != nullptr || failed) return p;
    }
    return page(fd, pg, valid);
  }

  void count_lookup(bool held) {
    window_hits += held ? 1 : 0;
    if (++window_reads < kWindow) return;
    sparse = slots.size() >= max_pages && free_slots.empty() && window_hits * 4 < kWindow;
    window_reads = 0;
    window_hits = 0;
  }

  // For read(): n bytes at offset in one page of fd, from the page when it
  // is held whole, else read past the cache (see sparse) into out; false
  // when the read is to take the usual way.
  bool read_one_page(int fd, uint8_t* out, size_t n, int64_t offset, long* got) {
    const int64_t pg = offset / page_size;
    const auto& m = handle_of(fd).map;
    if (static_cast<size_t>(pg) < m.size() && m[static_cast<size_t>(pg)] != 0) {
      count_lookup(true);
      const uint32_t e = m[static_cast<size_t>(pg)];
      if ((e & kWhole) == 0) return false;
      const uint32_t slot = (e & ~kWhole) - 1;
      refs[slot] = 1;
      std::memcpy(out, bytes(slot) + offset % page_size, n);
      *got = static_cast<long>(n);
      return true;
    }
    int valid = 0;
    if (readahead_page(scans, fd, pg, &valid) != nullptr) return false;
    count_lookup(false);
    if (!sparse || pg + scans.pages >= kMaxMapped) return false;
    const bool again = fd == last_miss_fd && pg == last_miss_page;
    last_miss_fd = fd;
    last_miss_page = pg;
    if (again || (++sparse_misses & 7) == 0 || readahead_continues(scans, fd, pg)) return false;
    bool failed = false;
    (void)readahead_miss(scans, fd, pg, &valid, &failed);  // notes the miss; starts no scan here
    *got = sys::file_read_at(fd, out, n, offset);
    return true;
  }

  // Writes the changed pages of fd (of every handle for -1) in handle and
  // page order.
  int flush(int fd) {
    std::vector<uint32_t> list;
    auto changed = [&](const Handle& h) {
      for (uint32_t i = h.head; i != kNone; i = slots[i].next)
        if (slots[i].dirty) list.push_back(i);
    };
    if (fd < 0) {
      for (const auto& [_, h] : handles) changed(h);
    } else if (auto it = handles.find(fd); it != handles.end()) {
      changed(it->second);
    }
    std::sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
      return slots[a].fd != slots[b].fd ? slots[a].fd < slots[b].fd : slots[a].page < slots[b].page;
    });
    int ok = 1;
    for (size_t k = 0; k < list.size();) {
      // A run of pages that follow one another in one file goes with one
      // write; should that fail, page by page, each failing or not alone.
      size_t e = k + 1;
      while (e < list.size() && e - k < kFlushRun && slots[list[e]].fd == slots[list[k]].fd &&
             slots[list[e]].page == slots[list[e - 1]].page + 1 && slots[list[e - 1]].valid == page_size)
        ++e;
      if (e - k > 1 && write_run(list.data() + k, e - k)) {
        k = e;
        continue;
      }
      for (; k < e; ++k) {
        const uint32_t i = list[k];
        if (!write_out(i)) {
          dseterr(derr::kIoError, "index file", errno);
          int bad = slots[i].fd;
          drop(i);
          forget_size(bad);
          ok = 0;
        }
      }
    }
    return ok;
  }

  // Writes the changed page in slot, and with it, in the same write, the
  // changed pages held next to it in its file (the pages a run of inserts
  // changed together tend to go cold together), which stay held. False when
  // the page itself could not be written.
  bool write_around(uint32_t slot) {
    const Slot& s = slots[slot];
    const auto& m = handle_of(s.fd).map;
    auto changed = [&](int64_t page, uint32_t* out) {
      if (page < 0 || static_cast<size_t>(page) >= m.size()) return false;
      const uint32_t e = m[static_cast<size_t>(page)];
      if (e == 0) return false;
      *out = (e & ~kWhole) - 1;
      return slots[*out].dirty;
    };
    std::vector<uint32_t>& run = around;
    run.clear();
    uint32_t k = 0;
    int64_t first = s.page;
    while (s.page - first + 1 < static_cast<int64_t>(kFlushRun) / 2 && changed(first - 1, &k) &&
           slots[k].valid == page_size)
      --first;
    for (int64_t p = first; p < s.page; ++p) {
      (void)changed(p, &k);
      run.push_back(k);
    }
    run.push_back(slot);
    for (int64_t p = s.page + 1; run.size() < kFlushRun && slots[run.back()].valid == page_size && changed(p, &k); ++p)
      run.push_back(k);
    if (run.size() > 1 && write_run(run.data(), run.size())) return true;
    return write_out(slot);
  }

  // Writes the changed pages run[0..n), which follow one another in one
  // file, with one write. False (nothing marked written) when it fails.
  bool write_run(const uint32_t* run, size_t n) {
    staging.resize(n * static_cast<size_t>(page_size));
    size_t bytes_used = 0;
    for (size_t j = 0; j < n; ++j) {
      const Slot& s = slots[run[j]];
      std::memcpy(staging.data() + bytes_used, bytes(run[j]), static_cast<size_t>(s.valid));
      bytes_used += static_cast<size_t>(s.valid);
    }
    const Slot& first = slots[run[0]];
    long w = sys::file_write_at(first.fd, staging.data(), bytes_used, first.page * page_size);
    if (w != static_cast<long>(bytes_used)) return false;
    for (size_t j = 0; j < n; ++j) {
      slots[run[j]].dirty = false;
      --dirty;
    }
    return true;
  }

  // Drops every page of fd (changes and all) and the handle itself.
  void forget(int fd) {
    ++generation;
    ++changes;
    auto it = handles.find(fd);
    if (it == handles.end()) return;
    for (uint32_t i = it->second.head; i != kNone;) {
      uint32_t next = slots[i].next;
      if (slots[i].dirty) --dirty;
      slots[i] = Slot{};
      free_slots.push_back(i);
      i = next;
    }
    handles.erase(it);
    forget_handle_memo();
  }

  void clear() {
    ++generation;
    ++changes;
    mapped_forget(maps, -1);
    handles.clear();
    forget_handle_memo();
    sizes.clear();
    direct_sizes.clear();
    memo_fd = -1;
    slots.clear();
    refs.clear();
    marks.clear();
    free_slots.clear();
    hand = 0;
    dirty = 0;
    sparse = false;
    window_reads = 0;
    window_hits = 0;
  }
};

PageCache::PageCache(int page_size, size_t max_pages, bool write_back, bool read_ahead)
    : impl_(std::make_unique<Impl>(page_size, max_pages, write_back, read_ahead)) {}
PageCache::~PageCache() = default;

long PageCache::read(int fd, void* buf, size_t n, int64_t offset) {
  if (!g_enabled || (offset + static_cast<int64_t>(n)) / impl_->page_size >= Impl::kMaxMapped) {
    ++impl_->generation;
    return sys::file_read_at(fd, buf, n, offset);
  }
  auto* out = static_cast<uint8_t*>(buf);
  // A locked file's whole map first (dxmap.h), then the windows of a large
  // file (dxmapped.h).
  if (const uint8_t* p = impl_->from_map(fd, offset, n)) {
    std::memcpy(out, p, n);
    return static_cast<long>(n);
  }
  if (impl_->maps.enabled) {
    if (mapped_hit(impl_->maps, fd, buf, n, offset)) {
      ++impl_->generation;  // served past the pages held
      return static_cast<long>(n);
    }
    const int64_t size = impl_->size_of(fd);
    if (size >= 0 && mapped_read(impl_->maps, fd, size, buf, n, offset)) {
      ++impl_->generation;  // served past the pages held
      return static_cast<long>(n);
    }
  }
  const bool scans = impl_->read_ahead && !impl_->write_back;
  if (scans) {
    if (const uint8_t* p = readahead_span(impl_->scans, fd, offset, n)) {
      std::memcpy(out, p, n);
      return static_cast<long>(n);
    }
    long got = 0;
    if (n > 0 && offset >= 0 && static_cast<int64_t>(n) <= impl_->page_size - offset % impl_->page_size &&
        impl_->read_one_page(fd, out, n, offset, &got))
      return got;
  }
  const int ps = impl_->page_size;
  size_t done = 0;
  while (done < n) {
    int64_t pos = offset + static_cast<int64_t>(done);
    int64_t pg = pos / ps;
    int in = static_cast<int>(pos % ps);
    int valid = 0;
    const uint8_t* p = scans ? impl_->page_or_scan(fd, pg, &valid) : impl_->page(fd, pg, &valid);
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
  // A whole page held (a step within a leaf) without a call, as peek_marked.
  if (const auto& m = impl_->handle_of(fd).map; offset >= 0 && static_cast<size_t>(offset / ps) < m.size()) {
    const uint32_t e = m[static_cast<size_t>(offset / ps)];
    if ((e & Impl::kWhole) != 0) {
      const uint32_t slot = (e & ~Impl::kWhole) - 1;
      impl_->refs[slot] = 1;
      return impl_->bytes(slot) + in;
    }
  }
  if (const uint8_t* m = impl_->from_map(fd, offset, n)) return m;
  int valid = 0;
  uint8_t* p = impl_->page(fd, offset / ps, &valid);
  if (p == nullptr || static_cast<size_t>(valid) < in + n) return nullptr;
  return p + in;
}

const uint8_t* PageCache::peek_marked(int fd, int64_t offset, size_t n, uint64_t** mark) {
  const int ps = impl_->page_size;
  int in = static_cast<int>(offset % ps);
  if (!g_enabled || in + n > static_cast<size_t>(ps) || offset / ps >= Impl::kMaxMapped) return nullptr;
  // A whole page held, the common case of a tree's walk, without a call;
  // else a page of a map (a mark per page), when none of it is held.
  const auto& m = impl_->handle_of(fd).map;
  const uint32_t e = offset >= 0 && static_cast<size_t>(offset / ps) < m.size() ? m[static_cast<size_t>(offset / ps)] : 0;
  if ((e & Impl::kWhole) != 0) {
    const uint32_t slot = (e & ~Impl::kWhole) - 1;
    impl_->refs[slot] = 1;
    *mark = &impl_->marks[slot];
    return impl_->bytes(slot) + in;
  }
  if (e == 0 && ps == kMapBlock) {
    if (const FileMap* fm = file_map(fd); fm != nullptr && offset >= 0 && offset + static_cast<int64_t>(n) <= fm->size) {
      uint64_t* w = fm->marks != nullptr ? &fm->marks[offset / kMapBlock] : map_mark(fd, offset);
      if (w != nullptr) {
        *mark = w;
        return fm->bytes + offset;
      }
    }
  }
  int valid = 0;
  uint32_t slot = 0;
  uint8_t* p = impl_->page(fd, offset / ps, &valid, &slot);
  if (p == nullptr || static_cast<size_t>(valid) < in + n) return nullptr;
  *mark = &impl_->marks[slot];
  return p + in;
}

uint8_t* PageCache::modify(int fd, int64_t offset) {
  const int ps = impl_->page_size;
  if (!g_enabled || !impl_->write_back || offset % ps != 0 || offset / ps >= Impl::kMaxMapped) return nullptr;
  uint32_t slot;
  Impl::Slot* s = impl_->find(fd, offset / ps, &slot);
  if (s == nullptr || s->valid != ps) return nullptr;
  impl_->refs[slot] = 1;
  impl_->marks[slot] = 0;
  ++impl_->generation;
  ++impl_->changes;
  if (!s->dirty) {
    s->dirty = true;
    ++impl_->dirty;
  }
  return impl_->bytes(slot);
}

bool PageCache::holds_changes() const { return impl_->dirty != 0; }

void PageCache::prefetch(int fd, int64_t offset) {
  const int ps = impl_->page_size;
  if (!g_enabled || offset < 0 || offset / ps >= Impl::kMaxMapped) return;
  if (const uint8_t* p = mapped_byte(impl_->maps, fd, offset)) {
    __builtin_prefetch(p);
    return;
  }
  uint32_t slot;
  if (impl_->find(fd, offset / ps, &slot) == nullptr) {
    if (const uint8_t* m = impl_->from_map(fd, offset, 1)) __builtin_prefetch(m);
    return;
  }
  // A read of a whole page touches its second-chance bit and its bytes.
  __builtin_prefetch(&impl_->refs[slot], 1);
  __builtin_prefetch(impl_->bytes(slot) + offset % ps);
}

long PageCache::write(int fd, const void* buf, size_t n, int64_t offset) {
  ++impl_->generation;
  ++impl_->changes;
  map_unmark(fd, offset, n);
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
        s = &impl_->hold(fd, pg, slot, ps);
      } else if (s == nullptr) {
        int valid;
        if (impl_->page(fd, pg, &valid, &slot) == nullptr) return -1;
        s = &impl_->slots[slot];
      }
      std::memcpy(impl_->bytes(slot) + at, in + (lo - offset), static_cast<size_t>(hi - lo));
      impl_->set_valid(*s, slot, std::max(s->valid, static_cast<int>(hi - pg * ps)));
      impl_->refs[slot] = 1;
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
    readahead_forget(impl_->scans, fd);
    errno = saved;
    return r;
  }
  readahead_wrote(impl_->scans, fd, buf, n, offset);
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
    impl_->set_valid(*s, slot, std::max(s->valid, static_cast<int>(hi - pg * ps)));
  }
  if (const int64_t k = impl_->known_size(fd); k >= 0 && offset + static_cast<int64_t>(n) > k)
    impl_->set_size(fd, offset + static_cast<int64_t>(n));
  return r;
}

uint64_t PageCache::generation() const { return impl_->generation; }
uint64_t PageCache::changes() const { return impl_->changes; }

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
  readahead_forget(impl_->scans, fd);
  mapped_forget(impl_->maps, fd);
  impl_->forget(fd);
}

void PageCache::clear() {
  flush(-1);
  readahead_forget(impl_->scans, -1);
  impl_->clear();
}

void PageCache::read_runs(bool on) {
  impl_->runs = on;
  impl_->run_fd = -1;
}

void PageCache::map_large_files(bool on) {
  ++impl_->generation;
  ++impl_->changes;
  mapped_forget(impl_->maps, -1);
  impl_->maps.enabled = on && !impl_->write_back;
}

void PageCache::set_write_back(bool on) {
  ++impl_->generation;
  ++impl_->changes;
  if (!on) flush(-1);
  readahead_forget(impl_->scans, -1);
  if (on) {
    mapped_forget(impl_->maps, -1);
    impl_->maps.enabled = false;
  }
  impl_->write_back = on;
}

namespace {

void forget_everywhere(int fd);
void flush_at_exit();

PageCache& make(int page_size, size_t max_pages, bool write_back, bool read_ahead) {
  static bool hooked = false;
  if (!hooked) {
    sys::file_forget_hook(forget_everywhere);
    std::atexit(flush_at_exit);
    hooked = true;
  }
  return *new PageCache(page_size, max_pages, write_back, read_ahead);  // lives for the process
}

// The caches made so far. Closing a handle or leaving the program touches
// only these: a cache is never made (and its memory taken) just to forget
// a handle it never saw, which could fail while memory runs out.
PageCache* g_index_made = nullptr;
PageCache* g_record_made = nullptr;

}  // namespace

// 64 MiB each at most; pages are allocated only as they are used.
PageCache& index_cache() {
  static PageCache& c = [] () -> PageCache& {
    PageCache& made = make(512, 131072, true, false);
    made.read_runs(true);
    return made;
  }();
  g_index_made = &c;
  return c;
}

PageCache& record_cache() {
  static PageCache& c = [] () -> PageCache& {
    PageCache& made = make(4096, 16384, false, true);
    made.map_large_files(true);
    return made;
  }();
  g_record_made = &c;
  return c;
}

int flush_index_pages(int fd) { return g_index_made != nullptr ? g_index_made->flush(fd) : 1; }
int flush_record_pages(int fd) { return g_record_made != nullptr ? g_record_made->flush(fd) : 1; }

namespace {
void forget_everywhere(int fd) {
  if (g_index_made != nullptr) g_index_made->forget(fd);
  if (g_record_made != nullptr) g_record_made->forget(fd);
  unmap_file(fd);  // closed or truncated: the map could outlast its bytes
}
void flush_at_exit() {
  if (g_index_made != nullptr) g_index_made->flush(-1);
}
}  // namespace

void cache_enable(bool on) {
  if (!on) {
    index_cache().clear();
    record_cache().clear();
    unmap_file(-1);
  }
  g_enabled = on;
}

bool cache_enabled() { return g_enabled; }

}  // namespace dx
