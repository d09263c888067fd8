// dxsorter: sorts fixed-size items by their leading key bytes, in memory up
// to a budget and in merged runs on a temporary file beyond it.
#include "dx/dxsorter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "sys/sysfile.h"
#include "sys/tempfile.h"

namespace dx {
namespace {

constexpr size_t kMinMemory = 4096;
constexpr size_t kMinRunBuffer = 4096;
constexpr size_t kWriteBuffer = 1 << 20;
constexpr size_t kParallelFrom = 1 << 15;  // items below which one thread sorts

// An item's place in the sort: its first sixteen key bytes as two numbers,
// so that most comparisons need no look at the item itself.
struct Slot {
  uint64_t high;
  uint64_t low;
  uint32_t item;
  uint32_t unused;
};

// Up to eight key bytes from p (n of them) as a big-endian number.
uint64_t word_of(const uint8_t* p, int n) {
  if (n <= 0) return 0;
  if (n > 8) n = 8;
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return n == 8 ? v : v << (8 * (8 - n));
}

uint64_t load_be(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

// The byte order of two keys of n bytes: negative, 0 or positive. Inline
// and by words, as most keys are short and share long beginnings.
int key_order(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x = load_be(a + i), y = load_be(b + i);
    if (x != y) return x < y ? -1 : 1;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// Runs each job, on threads of their own where that can be had.
template <typename Job>
void run_parallel(std::vector<Job>& jobs) {
  std::vector<std::thread> workers;
  size_t started = 0;
  try {
    for (; started + 1 < jobs.size(); ++started) workers.emplace_back(jobs[started]);
  } catch (...) {
    // No more threads: the rest runs here.
  }
  for (size_t j = started; j < jobs.size(); ++j) jobs[j]();
  for (std::thread& w : workers) w.join();
}

}  // namespace

struct EntrySorter::Impl {
  int ks = 0, es = 0;
  size_t isz = 0;
  int threads = 1;
  size_t memory = 0;
  size_t capacity = 0;  // items held at most
  // Allocated once at their full size and never cleared: the system gives
  // the pages as they are first touched, so a small sort costs little and a
  // large one does not fault its pages in again for every run.
  std::unique_ptr<uint8_t[]> items;
  size_t held = 0;
  bool in_order = true;  // the held items came in rising order: no sort
  std::unique_ptr<Slot[]> slots, spare;
  int64_t total = 0;
  int err = 0;

  // Runs on the temporary file.
  int fd = -1;
  int64_t file_end = 0;
  struct Run {
    int64_t offset = 0;
    int64_t count = 0;
    int64_t taken = 0;  // items read into the buffer so far
    std::vector<uint8_t> buf;
    size_t pos = 0, len = 0;  // bytes
  };
  std::vector<Run> runs;

  // Reading.
  bool merging = false;
  size_t mem_next = 0;
  int pending = -1;  // run whose front item was handed out last
  // The runs that have items left, as a binary heap on their front items:
  // heap[0] has the smallest.
  std::vector<int> heap;

  bool before(int a, int b) const { return key_order(front(a), front(b), static_cast<size_t>(ks)) < 0; }

  // Moves heap[i] down to its place. After the smallest run has moved on,
  // this costs two comparisons while it still holds the smallest item, as
  // it does for runs that follow one another.
  void sift_down(size_t i) {
    const size_t n = heap.size();
    for (;;) {
      size_t least = i, l = 2 * i + 1, r = l + 1;
      if (l < n && before(heap[l], heap[least])) least = l;
      if (r < n && before(heap[r], heap[least])) least = r;
      if (least == i) return;
      std::swap(heap[i], heap[least]);
      i = least;
    }
  }

  ~Impl() {
    if (fd >= 0) sys::file_close(fd);
  }

  const uint8_t* item(uint32_t i) const { return items.get() + static_cast<size_t>(i) * isz; }
  const uint8_t* front(int r) const { return runs[r].buf.data() + runs[r].pos; }

  bool less(const Slot& a, const Slot& b) const {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return ks > 16 && key_order(item(a.item) + 16, item(b.item) + 16, static_cast<size_t>(ks - 16)) < 0;
  }

  // Orders the held items into slots.
  void sort_held() {
    if (!slots) slots.reset(new Slot[capacity]);
    if (in_order) {
      for (size_t i = 0; i < held; ++i) slots[i].item = static_cast<uint32_t>(i);
      return;
    }
    for (size_t i = 0; i < held; ++i) {
      const uint8_t* k = item(static_cast<uint32_t>(i));
      slots[i] = Slot{word_of(k, ks), word_of(k + 8, ks - 8), static_cast<uint32_t>(i), 0};
    }
    auto cmp = [this](const Slot& a, const Slot& b) { return less(a, b); };
    size_t parts = held < kParallelFrom ? 1 : static_cast<size_t>(threads);
    Slot* all = slots.get();
    if (parts <= 1) {
      std::sort(all, all + held, cmp);
      return;
    }
    std::vector<size_t> bounds;
    for (size_t p = 0; p <= parts; ++p) bounds.push_back(held * p / parts);
    std::vector<std::function<void()>> jobs;
    for (size_t p = 0; p < parts; ++p)
      jobs.push_back([&, p] { std::sort(all + bounds[p], all + bounds[p + 1], cmp); });
    run_parallel(jobs);
    if (!spare) spare.reset(new Slot[capacity]);
    while (bounds.size() > 2) {
      std::vector<size_t> merged;
      jobs.clear();
      for (size_t p = 0; p + 1 < bounds.size(); p += 2) {
        merged.push_back(bounds[p]);
        size_t lo = bounds[p], mid = bounds[p + 1], hi = p + 2 < bounds.size() ? bounds[p + 2] : bounds[p + 1];
        Slot* from = slots.get();
        Slot* to = spare.get();
        jobs.push_back([=] { std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, cmp); });
      }
      merged.push_back(held);
      run_parallel(jobs);
      slots.swap(spare);
      bounds.swap(merged);
    }
  }

  bool open_file() {
    if (fd >= 0) return true;
    fd = sys::temp_file_anonymous();
    if (fd < 0) err = errno ? errno : EIO;
    return fd >= 0;
  }

  bool write_at(const std::vector<uint8_t>& buf, size_t n) {
    if (n == 0) return true;
    if (sys::file_write_at(fd, buf.data(), n, file_end) != static_cast<long>(n)) {
      err = errno ? errno : EIO;
      return false;
    }
    file_end += static_cast<int64_t>(n);
    return true;
  }

  // Sorts the held items and writes them as one run.
  bool spill() {
    if (!open_file()) return false;
    sort_held();
    Run run;
    run.offset = file_end;
    run.count = static_cast<int64_t>(held);
    std::vector<uint8_t> out(std::max(kWriteBuffer / isz, size_t{1}) * isz);
    size_t n = 0;
    for (size_t i = 0; i < held; ++i) {
      const Slot& s = slots[i];
      std::memcpy(out.data() + n, item(s.item), isz);
      n += isz;
      if (n == out.size()) {
        if (!write_at(out, n)) return false;
        n = 0;
      }
    }
    if (!write_at(out, n)) return false;
    runs.push_back(std::move(run));
    held = 0;
    in_order = true;
    return true;
  }

  // Reads the next buffer of run r; false at its end or on failure.
  bool refill(Run& r) {
    int64_t left = r.count - r.taken;
    if (left <= 0) return false;
    int64_t fit = static_cast<int64_t>(r.buf.size() / isz);
    size_t n = static_cast<size_t>(std::min(left, fit)) * isz;
    if (sys::file_read_at(fd, r.buf.data(), n, r.offset + r.taken * static_cast<int64_t>(isz)) != static_cast<long>(n)) {
      err = errno ? errno : EIO;
      return false;
    }
    r.taken += static_cast<int64_t>(n / isz);
    r.pos = 0;
    r.len = n;
    return true;
  }

  // Moves run r past its front item; false when it has no more.
  bool advance(Run& r) {
    r.pos += isz;
    return r.pos < r.len || refill(r);
  }
};

EntrySorter::EntrySorter(int key_size, int entry_size, size_t memory, int threads) : impl_(new Impl) {
  Impl& s = *impl_;
  s.ks = key_size;
  s.es = entry_size;
  s.isz = static_cast<size_t>(key_size + entry_size);
  s.threads = std::max(threads, 1);
  s.memory = std::max(memory, kMinMemory);
  // Each held item costs its bytes and two slots (one while merging).
  s.capacity = std::max<size_t>(s.memory / (s.isz + 2 * sizeof(Slot)), 2);
  s.capacity = std::min<size_t>(s.capacity, UINT32_MAX);
}

EntrySorter::~EntrySorter() = default;

bool EntrySorter::add(const uint8_t* key, const uint8_t* entry) {
  Impl& s = *impl_;
  if (s.err != 0) return false;
  if (s.held == s.capacity && !s.spill()) return false;
  if (!s.items) s.items.reset(new uint8_t[s.capacity * s.isz]);
  uint8_t* at = s.items.get() + s.held * s.isz;
  // Entries often come in order already (a primary key loaded in order).
  if (s.in_order && s.held > 0 && key_order(at - s.isz, key, static_cast<size_t>(s.ks)) >= 0) s.in_order = false;
  std::memcpy(at, key, static_cast<size_t>(s.ks));
  std::memcpy(at + s.ks, entry, static_cast<size_t>(s.es));
  ++s.held;
  ++s.total;
  return true;
}

bool EntrySorter::finish() {
  Impl& s = *impl_;
  if (s.err != 0) return false;
  if (s.runs.empty()) {
    s.sort_held();
    s.mem_next = 0;
    return true;
  }
  if (s.held > 0 && !s.spill()) return false;
  s.items.reset();
  s.slots.reset();
  s.spare.reset();
  size_t per = std::max(s.memory / s.runs.size(), kMinRunBuffer);
  per = std::max(per / s.isz, size_t{1}) * s.isz;
  s.merging = true;
  for (size_t r = 0; r < s.runs.size(); ++r) {
    s.runs[r].buf.resize(per);
    if (s.refill(s.runs[r])) s.heap.push_back(static_cast<int>(r));
    else if (s.err != 0) return false;
  }
  for (size_t i = s.heap.size() / 2; i-- > 0;) s.sift_down(i);
  return true;
}

const uint8_t* EntrySorter::next() {
  Impl& s = *impl_;
  if (s.err != 0) return nullptr;
  if (!s.merging) {
    if (s.mem_next >= s.held) return nullptr;
    return s.item(s.slots[s.mem_next++].item) + s.ks;
  }
  if (s.pending >= 0) {
    // The run handed out its front item last time: it moves on, or leaves.
    int r = s.pending;
    s.pending = -1;
    if (!s.advance(s.runs[static_cast<size_t>(r)])) {
      if (s.err != 0) return nullptr;
      s.heap[0] = s.heap.back();
      s.heap.pop_back();
    }
    if (!s.heap.empty()) s.sift_down(0);
  }
  if (s.heap.empty()) return nullptr;
  s.pending = s.heap[0];
  return s.front(s.pending) + s.ks;
}

int64_t EntrySorter::count() const { return impl_->total; }
int EntrySorter::runs() const { return static_cast<int>(impl_->runs.size()); }
int EntrySorter::error() const { return impl_->err; }

}  // namespace dx
