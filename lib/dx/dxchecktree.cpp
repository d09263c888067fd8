// dxchecktree: walks the trees and the free list of an index file and
// reports every broken invariant. A large file's trees can be walked at
// once, a thread for each, reading the file directly; the report is the
// one the walk of one tree after the other makes.
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "dx/dxcache.h"
#include "dx/dxcheck.h"
#include "sys/sysfile.h"

namespace dx {
namespace {

constexpr int64_t kWindowBlocks = 128;  // 64 KiB
constexpr size_t kStackBytes = size_t(512) << 10;  // of each walking thread

std::string fmt(const char* f, long a = 0, long b = 0, long c = 0, long d = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}

struct Walker {
  int fd;
  int64_t blocks;
  std::vector<uint8_t> seen;  // 0 unseen, 1 tree, 2 free
  CheckReport* rep;
  const std::function<void(int, const uint8_t*)>* visit;
  bool direct = false;  // read the file itself, not through the block cache
  const uint8_t* whole = nullptr;  // or the whole file, read at once
  // Direct reads go through a window of blocks read at once, which grows
  // while the walk keeps to it (trees laid out in order are read in long
  // stretches) and shrinks when it does not.
  std::vector<uint8_t> window{};
  int64_t window_first = 0, window_blocks = 0;  // blocks held
  int64_t window_size = 1, window_hits = 0;
  int leaf_depth = -1;
  int tree_no = 0;
  const Tree* t = nullptr;

  void problem(std::string s) {
    add_problem(*rep, std::move(s));
  }

  bool read(int32_t b, uint8_t* buf) {
    const int64_t at = static_cast<int64_t>(b) * kBlockSize;
    if (whole != nullptr) {
      if (b < 0 || b >= blocks) return false;
      std::memcpy(buf, whole + at, kBlockSize);
      return true;
    }
    if (!direct) return index_cache().read(fd, buf, kBlockSize, at) == kBlockSize;
    if (b < window_first || b >= window_first + window_blocks) {
      window_size = window_hits * 2 >= window_size ? std::min<int64_t>(window_size * 2, kWindowBlocks)
                                                   : std::max<int64_t>(window_size / 2, 1);
      window_hits = 0;
      const int64_t want = std::max<int64_t>(1, std::min<int64_t>(window_size, blocks - b));
      if (window.empty()) window.resize(static_cast<size_t>(kWindowBlocks) * kBlockSize);
      long r = sys::file_read_at(fd, window.data(), static_cast<size_t>(want) * kBlockSize, at);
      window_first = b;
      window_blocks = r > 0 ? r / kBlockSize : 0;
      if (window_blocks == 0) return false;
    }
    ++window_hits;
    std::memcpy(buf, window.data() + (b - window_first) * kBlockSize, kBlockSize);
    return true;
  }

  // Walks node b, whose entries must lie strictly between lo and hi (when
  // given). Returns entries below it.
  int64_t walk(int32_t b, int depth, const uint8_t* lo, const uint8_t* hi, bool root) {
    const int idx = t->index;
    if (b < kFirstNode || b >= blocks) {
      problem(fmt("index #%ld: I3 child block %ld lies outside the file (%ld blocks)", idx, b, blocks));
      return 0;
    }
    if (seen[b] != 0) {
      problem(fmt("index #%ld: I7 block %ld is reached twice", idx, b));
      return 0;
    }
    seen[b] = 1;
    if (depth > kMaxDepth) {
      problem(fmt("index #%ld: I6 descent deeper than %ld levels at block %ld", idx, kMaxDepth, b));
      return 0;
    }
    uint8_t buf[kBlockSize];
    if (!read(b, buf)) {
      problem(fmt("index #%ld: block %ld cannot be read", idx, b));
      return 0;
    }
    Node n{buf, t->m, t->esize};
    int count = n.count();
    if (count < 0 || count > t->m) {
      problem(fmt("index #%ld: I2 block %ld holds %ld entries, outside 0..%ld", idx, b, count, t->m));
      return 0;
    }
    if (root && count < 1)
      problem(fmt("index #%ld: I2 root block %ld holds no entry", idx, b));
    if (!root && count < t->m / 2)
      problem(fmt("index #%ld: I5 block %ld holds %ld entries, fewer than N = %ld", idx, b, count,
                  t->m / 2));
    for (int i = 0; i < count; ++i) {
      const uint8_t* e = n.entry(i);
      const uint8_t* prev = i > 0 ? n.entry(i - 1) : lo;
      if (prev != nullptr && compare(*t, prev, e, true) >= 0)
        problem(fmt("index #%ld: I4 block %ld entry %ld (record %ld) is out of order", idx, b, i,
                    entry_recno(e)));
    }
    if (count > 0 && hi != nullptr && compare(*t, n.entry(count - 1), hi, true) >= 0)
      problem(fmt("index #%ld: I4 block %ld entries reach past their parent's bound", idx, b));
    int64_t total = count;
    if (n.leaf()) {
      for (int i = 1; i <= count; ++i)
        if (n.child(i) != 0)
          problem(fmt("index #%ld: I3 leaf block %ld has child %ld = %ld", idx, b, i, n.child(i)));
      if (leaf_depth < 0) leaf_depth = depth;
      if (depth != leaf_depth)
        problem(fmt("index #%ld: I6 leaf block %ld at depth %ld, others at %ld", idx, b, depth,
                    leaf_depth));
      if (visit != nullptr && *visit)
        for (int i = 0; i < count; ++i) (*visit)(tree_no, n.entry(i));
      return total;
    }
    for (int i = 0; i <= count; ++i) {
      const uint8_t* l = i > 0 ? n.entry(i - 1) : lo;
      const uint8_t* h = i < count ? n.entry(i) : hi;
      // Copies: the child's walk reuses no buffer of ours, but keep the
      // bounds alive across the recursion.
      uint8_t lb[kBlockSize], hb[kBlockSize];
      if (l != nullptr) std::memcpy(lb, l, t->esize);
      if (h != nullptr) std::memcpy(hb, h, t->esize);
      total += walk(n.child(i), depth + 1, l ? lb : nullptr, h ? hb : nullptr, false);
      if (i < count && visit != nullptr && *visit) (*visit)(tree_no, n.entry(i));
    }
    return total;
  }
};

// Walks tree k of trees from its root in the root table.
void walk_tree(Walker& w, const std::vector<Tree>& trees, size_t k, const uint8_t* table) {
  const Tree& t = trees[k];
  w.t = &t;
  w.tree_no = static_cast<int>(k);
  w.leaf_depth = -1;
  int32_t root = get32(table + root_offset(t.index));
  int64_t n = 0;
  if (t.m < 2) {
    w.problem(fmt("index #%ld: entries of %ld bytes do not fit two to a node", t.index, t.esize));
  } else if (root != 0) {
    if (root < kFirstNode || root >= w.blocks)
      w.problem(fmt("index #%ld: I1 root block %ld lies outside the file (%ld blocks)", t.index, root,
                    w.blocks));
    else
      n = w.walk(root, 1, nullptr, nullptr, true);
  }
  w.rep->entries.push_back(n);
}

// The free list, after the trees, and the blocks reached by neither.
void walk_free_list(Walker& w, const uint8_t* table) {
  CheckReport& rep = *w.rep;
  int32_t b = get32(table + root_offset(kFreeListSlot));
  while (b != 0) {
    if (b < kFirstNode || b >= w.blocks) {
      w.problem(fmt("free list: I1 block %ld lies outside the file (%ld blocks)", b, w.blocks));
      break;
    }
    if (w.seen[b] == 2) {
      w.problem(fmt("free list: I8 block %ld comes round again (a loop)", b));
      break;
    }
    if (w.seen[b] == 1) {
      w.problem(fmt("free list: I7 block %ld is also in a tree", b));
      break;
    }
    w.seen[b] = 2;
    ++rep.free_blocks;
    uint8_t buf[kBlockSize];
    if (!w.read(b, buf)) {
      w.problem(fmt("free list: block %ld cannot be read", b));
      break;
    }
    if (get16(buf + count_offset()) != kFreeMark) {
      w.problem(fmt("free list: I8 block %ld has entry count %ld, not -1", b, get16(buf)));
      break;
    }
    b = get32(buf + free_next_offset());
  }
  for (int64_t i = kFirstNode; i < w.blocks; ++i)
    if (w.seen[i] == 0) ++rep.unreached;
}

// The file's size; false with the problem reported when it has no room
// for its header.
bool sized(int fd, CheckReport& rep, int64_t* size) {
  *size = index_cache().size(fd);
  if (*size < 2 * kBlockSize) {
    add_problem(rep, fmt("I1 the index file holds %ld bytes, fewer than the 1024 of its header",
                         static_cast<long>(*size)));
    return false;
  }
  return true;
}

// The root table, through w; false with the problem reported.
bool root_table(Walker& w, uint8_t* table) {
  if (w.read(0, table)) return true;
  w.problem("the root table cannot be read");
  return false;
}

// Whether the file read directly is the file the cache shows: the changes
// the cache holds are written first.
bool direct_reads(int fd) { return index_cache().flush(fd) == 1; }

}  // namespace

CheckReport check_trees(int fd, const std::vector<Tree>& trees,
                        const std::function<void(int, const uint8_t*)>& visit) {
  CheckReport rep;
  int64_t size = 0;
  if (!sized(fd, rep, &size)) return rep;
  Walker w{fd, size / kBlockSize, std::vector<uint8_t>(static_cast<size_t>(size / kBlockSize)), &rep,
           &visit};
  rep.blocks = w.blocks;
  // A small file is read whole, in one read, into a buffer of its own;
  // others through the block cache.
  std::unique_ptr<uint8_t[]> whole;
  if (w.blocks <= kAtOnceBlocks && direct_reads(fd)) {
    const auto bytes = static_cast<size_t>(w.blocks) * kBlockSize;
    whole = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    if (sys::file_read_at(fd, whole.get(), bytes, 0) == static_cast<long>(bytes))
      w.whole = whole.get();
    else
      whole.reset();
  }
  uint8_t table[kBlockSize];
  if (!root_table(w, table)) return rep;
  for (size_t k = 0; k < trees.size(); ++k) walk_tree(w, trees, k, table);
  walk_free_list(w, table);
  return rep;
}

struct TreeWalks::Shared {
  int fd = -1;
  int64_t blocks = 0;
  uint8_t table[kBlockSize];
  const std::vector<Tree>* trees = nullptr;
  std::vector<CheckReport> reports;   // per tree
  std::vector<std::vector<uint8_t>> seen;  // per tree
  std::vector<std::vector<uint8_t>> windows;  // per tree, made before the threads
  std::function<void(int, const uint8_t*)> visit;
  struct Job {
    Shared* s;
    size_t k;
  };
  std::vector<Job> jobs;             // per tree
  std::vector<pthread_t> threads;    // those running, to be joined
  std::mutex lock;
  std::condition_variable changed;
  int state = 0;  // 1: walk, 2: do not

  // A thread's work: the walk of tree k, once every thread is there.
  static void* run(void* arg) {
    const Job& job = *static_cast<const Job*>(arg);
    Shared& s = *job.s;
    {
      std::unique_lock<std::mutex> hold(s.lock);
      s.changed.wait(hold, [&s] { return s.state != 0; });
      if (s.state != 1) return nullptr;
    }
    Walker w{s.fd, s.blocks, std::move(s.seen[job.k]), &s.reports[job.k], &s.visit};
    w.direct = true;
    w.window = std::move(s.windows[job.k]);
    walk_tree(w, *s.trees, job.k, s.table);
    s.seen[job.k] = std::move(w.seen);
    return nullptr;
  }
  void begin(int to) {
    std::lock_guard<std::mutex> hold(lock);
    state = to;
    changed.notify_all();
  }
  void join() {
    for (pthread_t t : threads) pthread_join(t, nullptr);
    threads.clear();
  }
};

TreeWalks::TreeWalks(int fd, const std::vector<Tree>& trees, std::function<void(int, const uint8_t*)> visit)
    : s_(new Shared) {
  Shared& s = *s_;
  s.fd = fd;
  s.visit = std::move(visit);
  s.trees = &trees;
  CheckReport scratch;
  int64_t size = 0;
  if (trees.empty() || !sized(fd, scratch, &size) || size / kBlockSize <= kAtOnceBlocks || !direct_reads(fd))
    return;
  s.blocks = size / kBlockSize;
  Walker reader{fd, s.blocks, {}, &scratch, nullptr};
  reader.direct = true;
  if (!root_table(reader, s.table)) return;
  s.reports.resize(trees.size());
  for (size_t k = 0; k < trees.size(); ++k) {
    s.seen.emplace_back(static_cast<size_t>(s.blocks), 0);
    s.windows.emplace_back(static_cast<size_t>(kWindowBlocks) * kBlockSize);
    s.jobs.push_back({&s, k});
  }
  s.threads.reserve(trees.size());
  // Small stacks (a walk's descent takes a few KB a level), so that the
  // threads fit where memory is short. The walks begin once every thread
  // is there: without a thread for each tree none walks, and the caller
  // walks one tree after the other.
  pthread_attr_t attr;
  bool made = pthread_attr_init(&attr) == 0;
  if (made) {
    (void)pthread_attr_setstacksize(&attr, kStackBytes);
    for (size_t k = 0; made && k < trees.size(); ++k) {
      pthread_t t;
      made = pthread_create(&t, &attr, &Shared::run, &s.jobs[k]) == 0;
      if (made) s.threads.push_back(t);
    }
    pthread_attr_destroy(&attr);
  }
  s.begin(made ? 1 : 2);
  if (!made) {
    s.join();
    return;
  }
  started_ = true;
}

TreeWalks::~TreeWalks() { s_->join(); }

bool TreeWalks::finish(CheckReport* out) {
  if (!started_) return false;
  Shared& s = *s_;
  s.join();
  // Blocks of two trees: the walk of one tree after the other reports
  // them, and walks less; the caller walks that way instead.
  std::vector<uint8_t> seen(static_cast<size_t>(s.blocks), 0);
  for (const std::vector<uint8_t>& mine : s.seen)
    for (size_t b = 0; b < mine.size(); ++b)
      if (mine[b] != 0) {
        if (seen[b] != 0) return false;
        seen[b] = 1;
      }
  CheckReport rep;
  rep.blocks = s.blocks;
  for (const CheckReport& r : s.reports) {
    for (const std::string& p : r.problems) add_problem(rep, p);
    rep.problem_count += r.problem_count - static_cast<int64_t>(r.problems.size());
    rep.entries.push_back(r.entries.empty() ? 0 : r.entries[0]);
  }
  Walker w{s.fd, s.blocks, std::move(seen), &rep, nullptr};
  w.direct = true;
  walk_free_list(w, s.table);
  *out = std::move(rep);
  return true;
}

}  // namespace dx
