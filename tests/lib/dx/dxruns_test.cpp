// Tests of the index cache's reads of runs: misses near one another read
// the pages after them with one read. Over a table of access scripts
// (walks in order, walks whose inner pages lie among the leaves, random
// reads, changed pages not yet written, a cache too small for one run, a
// file that grows past the disk's bytes) a cache that reads runs gives
// what a cache that does not gives, and what the file holds; walks in
// order take far fewer reads; reads at random take no more.
#include <fcntl.h>

#include <cstring>
#include <vector>

#include "dxfixture.h"

namespace {
namespace runs {

constexpr int kPage = 512;

uint8_t byte_at(int64_t page, int k) { return static_cast<uint8_t>((page * 31 + k * 7 + page / 253) & 0xFF); }

struct PageFile {
  std::string dir = dxtest::temp_dir();
  int fd = -1;
  explicit PageFile(int64_t pages) {
    fd = sys::file_open((dir + "/f.i").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    std::vector<uint8_t> b(static_cast<size_t>(pages * kPage));
    for (int64_t p = 0; p < pages; ++p)
      for (int k = 0; k < kPage; ++k) b[static_cast<size_t>(p * kPage + k)] = byte_at(p, k);
    EXPECT_EQ(sys::file_write_at(fd, b.data(), b.size(), 0), long(b.size()));
  }
  ~PageFile() {
    sys::file_close(fd);
    (void)std::system(("rm -rf '" + dir + "'").c_str());
  }
};

// One step of a script: read a page (whole, through peek), or write one
// (its bytes become `stamp`), or a part of one through read().
struct Step {
  enum Kind { Peek, Write, Read } kind;
  int64_t page;
  uint8_t stamp = 0;
};

std::vector<Step> walk(int64_t from, int64_t to) {
  std::vector<Step> s;
  for (int64_t p = from; p < to; ++p) s.push_back({Step::Peek, p});
  return s;
}

// Leaves in order with an inner page after every 21 of them, met when
// the walk reaches its first leaf after them (as a tree built in order
// lays them out and a walk of it meets them).
std::vector<Step> walk_with_inner_pages(int64_t from, int64_t to) {
  std::vector<Step> s;
  for (int64_t p = from; p < to; ++p) {
    if ((p - from) % 22 == 21) continue;
    s.push_back({Step::Peek, p});
    if ((p - from) % 22 == 0 && p + 21 < to) s.push_back({Step::Peek, p + 21});
  }
  return s;
}

std::vector<Step> random_reads(int64_t pages, int n, uint64_t seed) {
  std::vector<Step> s;
  for (int i = 0; i < n; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    s.push_back({i % 5 == 4 ? Step::Read : Step::Peek, int64_t((seed >> 33) % uint64_t(pages))});
  }
  return s;
}

struct Script {
  const char* name;
  int64_t pages;  // of the file
  size_t slots;   // of the caches
  std::vector<Step> steps;
};

std::vector<Script> scripts() {
  std::vector<Script> t;
  t.push_back({"walk in order", 3000, 4096, walk(2, 3000)});
  t.push_back({"walk with inner pages among the leaves", 3000, 4096, walk_with_inner_pages(2, 3000)});
  t.push_back({"walk in order, cache of 16 pages", 3000, 16, walk(0, 3000)});
  t.push_back({"random", 3000, 4096, random_reads(3000, 3000, 5)});
  t.push_back({"random, cache of 16 pages", 3000, 16, random_reads(3000, 3000, 6)});
  {
    // Changed pages, not yet written, inside the runs that the walk reads.
    Script s{"changed pages within the runs", 2000, 4096, {}};
    for (int64_t p : {5, 6, 40, 41, 42, 300, 1999}) s.steps.push_back({Step::Write, p, uint8_t(p + 1)});
    for (const Step& w : walk(0, 2000)) s.steps.push_back(w);
    t.push_back(s);
  }
  {
    // The same with a cache so small that installing a run writes out the
    // changed pages it holds.
    Script s{"changed pages, cache of 8 pages", 600, 8, {}};
    for (int64_t p = 20; p < 26; ++p) s.steps.push_back({Step::Write, p, uint8_t(p * 3)});
    for (const Step& w : walk(10, 600)) s.steps.push_back(w);
    for (const Step& w : walk(15, 40)) s.steps.push_back(w);
    t.push_back(s);
  }
  {
    // Grown in the cache past the file's bytes on disk, then walked.
    Script s{"grown past the disk's bytes", 500, 4096, {}};
    for (int64_t p = 500; p < 530; ++p) s.steps.push_back({Step::Write, p, uint8_t(p)});
    for (const Step& w : walk(400, 530)) s.steps.push_back(w);
    t.push_back(s);
  }
  {
    // Walks interleaved with writes to the pages just ahead.
    Script s{"writes ahead of the walk", 1500, 4096, {}};
    for (int64_t p = 0; p < 1500; ++p) {
      s.steps.push_back({Step::Peek, p});
      if (p % 50 == 0 && p + 3 < 1500) s.steps.push_back({Step::Write, p + 3, uint8_t(p % 251)});
    }
    t.push_back(s);
  }
  return t;
}

// What a page holds after the script's writes so far (its file bytes, or
// its stamp).
struct Expected {
  std::vector<int> stamp;  // -1: the file's bytes
  uint8_t at(int64_t page, int k) const {
    const size_t p = static_cast<size_t>(page);
    return p < stamp.size() && stamp[p] >= 0 ? static_cast<uint8_t>(stamp[p]) : byte_at(page, k);
  }
};

// Runs the script on cache c; false at the first byte that differs from
// what it should hold. *reads: the file reads it took.
bool run(const Script& s, dx::PageCache& c, int fd, long* reads) {
  Expected e;
  e.stamp.assign(static_cast<size_t>(s.pages + 64), -1);
  const long before = sys::file_op_count(sys::FileOp::Read);
  uint8_t page[kPage];
  for (const Step& st : s.steps) {
    const int64_t at = st.page * kPage;
    if (st.kind == Step::Write) {
      std::memset(page, st.stamp, kPage);
      if (c.write(fd, page, kPage, at) != kPage) return false;
      e.stamp[static_cast<size_t>(st.page)] = st.stamp;
      continue;
    }
    const uint8_t* p = nullptr;
    int first = 0;  // the byte of the page that p[0] holds
    if (st.kind == Step::Peek) {
      p = c.peek(fd, at, kPage);
    } else if (c.read(fd, page, 100, at + 200) == 100) {
      p = page;  // bytes 200 to 300 only
      first = 200;
    }
    if (p == nullptr) return false;
    const int lo = st.kind == Step::Read ? 200 : 0, hi = st.kind == Step::Read ? 300 : kPage;
    for (int k = lo; k < hi; ++k) {
      if (p[k - first] != e.at(st.page, k)) {
        ADD_FAILURE() << s.name << ": page " << st.page << " byte " << k;
        return false;
      }
    }
  }
  *reads = sys::file_op_count(sys::FileOp::Read) - before;
  return true;
}

TEST(DxRuns, EveryScriptReadsWhatACacheWithoutRunsReads) {
  for (const Script& s : scripts()) {
    SCOPED_TRACE(s.name);
    long with = 0, without = 0;
    {
      PageFile f(s.pages);
      dx::PageCache c(kPage, s.slots, true);
      c.read_runs(true);
      ASSERT_TRUE(run(s, c, f.fd, &with));
      ASSERT_EQ(c.flush(f.fd), 1);
    }
    {
      PageFile f(s.pages);
      dx::PageCache c(kPage, s.slots, true);
      ASSERT_TRUE(run(s, c, f.fd, &without));
    }
    const std::string name = s.name;
    if (name.rfind("walk", 0) == 0 && s.slots > 16) {
      EXPECT_LT(with * 20, without) << with << " against " << without;
    }
    if (name.rfind("random", 0) == 0) {
      EXPECT_LE(with, without + without / 50) << with << " against " << without;
    }
  }
}

// Written out and read back by a cache that reads runs, every changed page
// holds its change in the file.
TEST(DxRuns, ChangedPagesReachTheFileAsWritten) {
  PageFile f(700);
  {
    dx::PageCache c(kPage, 8, true);
    c.read_runs(true);
    uint8_t page[kPage];
    for (int64_t p = 100; p < 700; p += 7) {
      std::memset(page, int(p % 256), kPage);
      ASSERT_EQ(c.write(f.fd, page, kPage, p * kPage), kPage);
      for (int64_t q = p - 20; q < p; ++q) ASSERT_NE(c.peek(f.fd, q * kPage, kPage), nullptr);
    }
    ASSERT_EQ(c.flush(f.fd), 1);
  }
  for (int64_t p = 0; p < 700; ++p) {
    uint8_t got[kPage];
    ASSERT_EQ(sys::file_read_at(f.fd, got, kPage, p * kPage), kPage);
    const bool changed = p >= 100 && (p - 100) % 7 == 0;
    for (int k = 0; k < kPage; k += 61)
      ASSERT_EQ(got[k], changed ? uint8_t(p % 256) : byte_at(p, k)) << "page " << p << " byte " << k;
  }
}

}  // namespace runs
}  // namespace
