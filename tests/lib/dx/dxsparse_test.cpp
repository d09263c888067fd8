// Tests of a write-through page cache with read-ahead that is read at
// random over a file many times its size: once full and finding few pages
// held, its misses read just the bytes asked for; every read still sees
// what the file holds (writes through the cache, writes behind its back
// to pages it does not hold, the end of a file that grows); reads that
// turn to pages near each other, and a file the cache holds, are served
// from the cache as before.
#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "dxfixture.h"
#include "err/derror.h"

namespace {

// A seeded generator, so that every run reads the same places.
struct Random {
  uint64_t state;
  uint64_t below(uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  }
};

constexpr int kPage = 64;
constexpr size_t kSlots = 16;

uint8_t byte_at(int64_t offset) { return static_cast<uint8_t>((offset * 13 + offset / 97) & 0xFF); }

struct SparseFile : dxtest::PatternFile {
  explicit SparseFile(int64_t n) : PatternFile(n, byte_at) {}
};

struct Counted {
  long reads = 0, bytes = 0;
};

template <class F>
Counted during(F f) {
  const long r = sys::file_op_count(sys::FileOp::Read), b = sys::file_bytes_asked();
  f();
  return {sys::file_op_count(sys::FileOp::Read) - r, sys::file_bytes_asked() - b};
}

// n reads of 12 bytes at random records of 12 within pages of the first
// `pages` pages; false at the first wrong byte. expect(offset) gives the
// byte the file holds.
template <class E>
bool random_reads(dx::PageCache& c, int fd, Random& r, int64_t pages, long n, E expect) {
  for (long i = 0; i < n; ++i) {
    const int64_t at = int64_t(r.below(uint64_t(pages))) * kPage + int64_t(r.below(kPage / 12)) * 12;
    uint8_t rec[12];
    if (c.read(fd, rec, 12, at) != 12) return false;
    for (int k = 0; k < 12; ++k)
      if (rec[k] != expect(at + k)) return false;
  }
  return true;
}

TEST(DxSparse, ReadsAtRandomOverAFileManyTimesTheCacheReadOnlyTheirBytes) {
  SparseFile f(int64_t(4000) * kPage);  // 250 times the cache
  dx::PageCache c(kPage, kSlots, false, true);
  Random r{7};
  ASSERT_TRUE(random_reads(c, f.fd, r, 4000, 3000, byte_at));  // fills the cache, then a window or two
  const Counted after = during([&] { ASSERT_TRUE(random_reads(c, f.fd, r, 4000, 8192, byte_at)); });
  // Nearly every read misses; seven in eight of the misses read 12 bytes,
  // the rest a page.
  EXPECT_GT(after.reads, 8192 * 9 / 10);
  EXPECT_LT(after.bytes, after.reads * (12 * 7 + kPage) / 8 + after.reads);
  EXPECT_GT(after.bytes, after.reads * 12);
}

TEST(DxSparse, AFileTheCacheHoldsIsReadOnceAndThenServedFromIt) {
  SparseFile f(int64_t(kSlots) * kPage);
  dx::PageCache c(kPage, kSlots, false, true);
  Random r{8};
  const Counted first = during([&] { ASSERT_TRUE(random_reads(c, f.fd, r, kSlots, 20000, byte_at)); });
  EXPECT_LE(first.reads, long(kSlots));
  const Counted then = during([&] { ASSERT_TRUE(random_reads(c, f.fd, r, kSlots, 20000, byte_at)); });
  EXPECT_EQ(then.reads, 0);
}

// A cache that has gone to reading bytes alone takes pages again as soon as
// the reads stay within pages: each page is read at most twice, and once
// the window has seen the hits, once.
TEST(DxSparse, ReadsThatTurnToNearbyBytesAreServedFromTheCacheAgain) {
  SparseFile f(int64_t(4000) * kPage);
  dx::PageCache c(kPage, kSlots, false, true);
  Random r{9};
  ASSERT_TRUE(random_reads(c, f.fd, r, 4000, 5000, byte_at));
  // Every record of a page, page after page in random order (a report
  // through an index whose entries follow the records, say).
  long pages = 0;
  const Counted local = during([&] {
    for (int i = 0; i < 3000; ++i, ++pages) {
      const int64_t pg = int64_t(r.below(4000));
      for (int64_t at = pg * kPage; at + 12 <= (pg + 1) * kPage; at += 12) {
        uint8_t rec[12];
        ASSERT_EQ(c.read(f.fd, rec, 12, at), 12);
        ASSERT_EQ(rec[5], byte_at(at + 5));
      }
    }
  });
  EXPECT_LE(local.reads, 2 * pages);
  // Five records a page: had every read gone past the cache, five reads.
  EXPECT_LT(local.reads, pages * 5 / 2);
}

// Writes through the cache, writes behind it to pages it does not hold, and
// a file that grows are all seen by reads that go past the cache.
TEST(DxSparse, ReadsPastTheCacheSeeWhatTheFileHolds) {
  const int64_t pages = 4000;
  SparseFile f(pages * kPage);
  dx::PageCache c(kPage, kSlots, false, true);
  Random r{10};
  ASSERT_TRUE(random_reads(c, f.fd, r, pages, 5000, byte_at));
  // Through the cache: every tenth page gets new bytes.
  auto changed = [](int64_t at) { return static_cast<uint8_t>(byte_at(at) ^ 0x5A); };
  std::vector<uint8_t> page(kPage);
  for (int64_t pg = 0; pg < pages; pg += 10) {
    for (int k = 0; k < kPage; ++k) page[size_t(k)] = changed(pg * kPage + k);
    ASSERT_EQ(c.write(f.fd, page.data(), kPage, pg * kPage), kPage);
  }
  auto now = [&](int64_t at) { return (at / kPage) % 10 == 0 ? changed(at) : byte_at(at); };
  EXPECT_TRUE(random_reads(c, f.fd, r, pages, 8000, now));
  // Grown through the cache by whole records, then read at random over all.
  const int64_t more = 2000;
  for (int64_t pg = pages; pg < pages + more; ++pg) {
    for (int k = 0; k < kPage; ++k) page[size_t(k)] = now(pg * kPage + k);
    ASSERT_EQ(c.write(f.fd, page.data(), kPage, pg * kPage), kPage);
  }
  EXPECT_TRUE(random_reads(c, f.fd, r, pages + more, 8000, now));
  // The last record cut short, read past its end: only what the file holds.
  uint8_t rec[12];
  ASSERT_EQ(sys::file_truncate(f.fd, (pages + more) * kPage - 6), 0);
  c.forget(f.fd);
  ASSERT_TRUE(random_reads(c, f.fd, r, pages + more - 1, 5000, now));
  EXPECT_EQ(c.read(f.fd, rec, 12, (pages + more) * kPage - 12), 6);
  EXPECT_EQ(rec[0], now((pages + more) * kPage - 12));
  EXPECT_EQ(c.read(f.fd, rec, 12, (pages + more) * kPage), 0);
}

// A failed read of a miss (past the cache, or of the page) fails the read,
// with its errno, and the reads after it are right.
TEST(DxSparse, AFailedReadPastTheCacheIsReported) {
  SparseFile f(int64_t(4000) * kPage);
  dx::PageCache c(kPage, kSlots, false, true);
  Random r{11};
  ASSERT_TRUE(random_reads(c, f.fd, r, 4000, 5000, byte_at));
  uint8_t rec[12];
  int failed = 0;
  for (int i = 0; i < 8 && failed == 0; ++i) {  // one of eight misses loads its page
    const int64_t at = int64_t(r.below(4000)) * kPage;
    sys::file_fault(sys::FileOp::Read, 1, EIO);
    const long got = c.read(f.fd, rec, 12, at);
    sys::file_fault(sys::FileOp::Read, 0, 0);
    if (got == -1 && errno == EIO) ++failed;
    if (got == 12) {
      EXPECT_EQ(rec[0], byte_at(at));  // a held page: no read to fail
    }
  }
  sys::file_fault_reset();
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(random_reads(c, f.fd, r, 4000, 100, byte_at));
}

}  // namespace
