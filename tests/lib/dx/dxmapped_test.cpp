// Tests of the reads of large files through read-only maps: over a table of
// places and lengths (across windows, at and past the end, more windows
// than are mapped at once) a cache that maps gives what a cache that does
// not map gives, and what the file holds; writes through the cache or
// behind its back and a file that grows are seen; a file cut short behind
// the cache's back gives what the general way gives instead of a crash;
// small files and armed faults keep to the usual reads; a SIGBUS outside
// a copy still ends the process.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <vector>

#include "dx/dxmapped.h"
#include "dxfixture.h"

namespace {
namespace mapped {

constexpr int kPage = 4096;
constexpr int64_t kWindow = dx::MappedFiles::kWindowBytes;

uint8_t byte_at(int64_t offset) { return static_cast<uint8_t>((offset * 7 + offset / 251) & 0xFF); }

// A file of n bytes, byte_at(i) at i, or holes (zeros) apart from a few
// marked places when sparse.
struct DataFile : dxtest::PatternFile {
  explicit DataFile(int64_t n) : PatternFile(n, byte_at) {}
};

using dxtest::reads_during;

struct Case {
  int64_t offset;
  size_t n;
};

// Places within and across windows, at the file's end and past it.
std::vector<Case> cases_for(int64_t size) {
  std::vector<Case> c = {{0, 64},
                         {0, 1},
                         {100, 0},
                         {kPage - 10, 20},
                         {kWindow - 64, 64},
                         {kWindow - 10, 20},
                         {kWindow, 64},
                         {kWindow + 12345, 4096 * 3 + 7},
                         {2 * kWindow - 1, 1},
                         {kWindow / 2, size_t(kWindow)},
                         {size - 64, 64},
                         {size - 1, 1},
                         {size - 10, 20},
                         {size, 64},
                         {size + 5000, 64}};
  // Records of 64 bytes at random.
  uint64_t s = 12345;
  for (int i = 0; i < 400; ++i) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    c.push_back({int64_t((s >> 33) % uint64_t(size / 64)) * 64, 64});
  }
  return c;
}

// What the file holds at [offset, offset + n): its bytes up to its end.
std::vector<uint8_t> file_bytes(int fd, int64_t offset, size_t n) {
  std::vector<uint8_t> b(n);
  long r = n == 0 ? 0 : sys::file_read_at(fd, b.data(), n, offset);
  b.resize(r < 0 ? 0 : size_t(r));
  return b;
}

TEST(DxMapped, ReadsGiveWhatTheUsualReadsAndTheFileGive) {
  const int64_t size = 5 * kWindow + 1000;  // three whole windows and a short one
  DataFile f(size);
  dx::PageCache mapped(kPage, 64, false, true), usual(kPage, 64, false, true);
  mapped.map_large_files(true);
  for (int pass = 0; pass < 2; ++pass) {  // maps made, then maps used again
    for (const Case& k : cases_for(size)) {
      SCOPED_TRACE(testing::Message() << "offset " << k.offset << ", " << k.n << " bytes, pass " << pass);
      std::vector<uint8_t> a(k.n + 1, 0xEE), b(k.n + 1, 0xEE);
      const long ra = mapped.read(f.fd, a.data(), k.n, k.offset);
      const long rb = usual.read(f.fd, b.data(), k.n, k.offset);
      ASSERT_EQ(ra, rb);
      ASSERT_GE(ra, 0);
      EXPECT_EQ(a, b);
      std::vector<uint8_t> want = file_bytes(f.fd, k.offset, k.n);
      EXPECT_TRUE(std::equal(want.begin(), want.end(), a.begin()));
    }
  }
  // Records within one window come from its map: no read of the file.
  uint8_t rec[64];
  const long calls = reads_during([&] {
    for (int64_t at = 0; at + 64 <= size; at += 64 * 97) ASSERT_EQ(mapped.read(f.fd, rec, 64, at), 64);
  });
  EXPECT_EQ(calls, 0);
}

// More windows than are mapped at once: the oldest give way, and every read
// still gives the file's bytes.
TEST(DxMapped, MoreWindowsThanAreMappedAtOnce) {
  const int64_t windows = dx::MappedFiles::kWindows + 8;
  const int64_t size = windows * kWindow;
  DataFile f(0);
  ASSERT_EQ(::ftruncate(f.fd, size), 0);  // holes, read as zeros
  for (int64_t w = 0; w < windows; ++w) {
    uint8_t mark[8];
    for (int k = 0; k < 8; ++k) mark[k] = static_cast<uint8_t>(w * 8 + k + 1);
    ASSERT_EQ(sys::file_write_at(f.fd, mark, 8, w * kWindow + 4096), 8);
  }
  dx::PageCache c(kPage, 16, false, true);
  c.map_large_files(true);
  for (int round = 0; round < 3; ++round) {
    for (int64_t i = 0; i < windows; ++i) {
      const int64_t w = round == 1 ? windows - 1 - i : (i * 7) % windows;
      uint8_t got[8];
      ASSERT_EQ(c.read(f.fd, got, 8, w * kWindow + 4096), 8);
      for (int k = 0; k < 8; ++k) ASSERT_EQ(got[k], static_cast<uint8_t>(w * 8 + k + 1)) << "window " << w;
      ASSERT_EQ(c.read(f.fd, got, 8, w * kWindow + 8192), 8);
      EXPECT_EQ(got[3], 0);
    }
  }
}

TEST(DxMapped, WritesAndGrowthAreSeen) {
  const int64_t size = 2 * kWindow + 100;
  DataFile f(size);
  dx::PageCache c(kPage, 64, false, true);
  c.map_large_files(true);
  uint8_t rec[64], got[64];
  ASSERT_EQ(c.read(f.fd, got, 64, kWindow + 640), 64);
  // Through the cache.
  for (int k = 0; k < 64; ++k) rec[k] = static_cast<uint8_t>(k ^ 0x5A);
  ASSERT_EQ(c.write(f.fd, rec, 64, kWindow + 640), 64);
  ASSERT_EQ(c.read(f.fd, got, 64, kWindow + 640), 64);
  EXPECT_EQ(0, std::memcmp(rec, got, 64));
  // Behind its back, to a page it maps: the map is the file's.
  rec[0] = 0x11;
  ASSERT_EQ(sys::file_write_at(f.fd, rec, 64, kWindow + 640), 64);
  ASSERT_EQ(c.read(f.fd, got, 64, kWindow + 640), 64);
  EXPECT_EQ(got[0], 0x11);
  // Grown through the cache past the short last window's map.
  std::vector<uint8_t> more(3 * 4096);
  for (size_t k = 0; k < more.size(); ++k) more[k] = byte_at(size + int64_t(k));
  ASSERT_EQ(c.read(f.fd, got, 64, size - 64), 64);
  ASSERT_EQ(c.write(f.fd, more.data(), more.size(), size), long(more.size()));
  for (int64_t at = size - 32; at + 64 <= size + int64_t(more.size()); at += 64) {
    ASSERT_EQ(c.read(f.fd, got, 64, at), 64);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(got[k], byte_at(at + k)) << "at " << at + k;
  }
}

// Another process cuts the file short (here the call that bypasses the file
// layer, so no cache is told): the pages past the new end, mapped before,
// give what the usual reads give, short reads, not a crash; the bytes that
// remain read as before.
TEST(DxMapped, AFileCutShortBehindTheCachesBackReadsAsTheUsualWay) {
  const int64_t size = 3 * kWindow;
  DataFile f(size);
  dx::PageCache mapped(kPage, 64, false, true), usual(kPage, 64, false, true);
  mapped.map_large_files(true);
  uint8_t a[64], b[64];
  for (int64_t at : {int64_t(0), kWindow + 8192, 2 * kWindow + 4096 * 5}) {
    ASSERT_EQ(mapped.read(f.fd, a, 64, at), 64);
    ASSERT_EQ(usual.read(f.fd, b, 64, at + 64 * 100), 64);  // a page the usual cache does not hold at the cut
  }
  const int64_t cut = kWindow + 4096 * 3 + 100;
  ASSERT_EQ(::ftruncate(f.fd, cut), 0);
  for (int64_t at : {kWindow + 8192, kWindow + 4096 * 3, 2 * kWindow + 4096 * 5, 2 * kWindow + 4096 * 5 + 640,
                     int64_t(64), cut - 64}) {
    SCOPED_TRACE(testing::Message() << "at " << at);
    std::memset(a, 0xEE, 64);
    std::memset(b, 0xEE, 64);
    const long ra = mapped.read(f.fd, a, 64, at);
    const long rb = usual.read(f.fd, b, 64, at);
    EXPECT_EQ(ra, rb);
    if (ra > 0) {
      EXPECT_EQ(0, std::memcmp(a, b, size_t(ra)));
    }
  }
  EXPECT_EQ(mapped.read(f.fd, a, 64, 640), 64);
  EXPECT_EQ(a[7], byte_at(647));
}

TEST(DxMapped, SmallFilesAndArmedFaultsKeepToTheUsualReads) {
  {
    DataFile f(dx::MappedFiles::kFrom - 1);
    dx::PageCache c(kPage, 64, false, true);
    c.map_large_files(true);
    uint8_t rec[64];
    EXPECT_EQ(reads_during([&] { ASSERT_EQ(c.read(f.fd, rec, 64, 640), 64); }), 1);
  }
  DataFile f(2 * kWindow);
  dx::PageCache c(kPage, 64, false, true);
  c.map_large_files(true);
  uint8_t rec[64];
  ASSERT_EQ(c.read(f.fd, rec, 64, 64 * 1000), 64);  // mapped
  sys::file_fault(sys::FileOp::Read, 1, EIO);
  EXPECT_EQ(c.read(f.fd, rec, 64, kWindow + 64 * 3001), -1);
  EXPECT_EQ(errno, EIO);
  sys::file_fault_reset();
  EXPECT_EQ(c.read(f.fd, rec, 64, kWindow + 64 * 3001), 64);
  EXPECT_EQ(rec[1], byte_at(kWindow + 64 * 3001 + 1));
}

// The handler takes only the faults of its own copies: any other SIGBUS
// gets the action that was there before it (here the default, which ends
// the process).
TEST(DxMappedDeathTest, ASigbusElsewhereStillEndsTheProcess) {
  // The child is forked at the statement, so the file made here is the
  // parent's, removed when the test ends (the child ends by the signal).
  GTEST_FLAG_SET(death_test_style, "fast");
  DataFile f(2 * kWindow);
  EXPECT_EXIT(
      {
        std::signal(SIGBUS, SIG_DFL);  // whatever a sanitizer put there
        dx::PageCache c(kPage, 64, false, true);
        c.map_large_files(true);
        uint8_t rec[64];
        if (c.read(f.fd, rec, 64, 640) != 64) std::_Exit(3);  // the handler is in place
        void* p = ::mmap(nullptr, 2 * 4096, PROT_READ, MAP_SHARED, f.fd, 0);
        if (p == MAP_FAILED) std::_Exit(4);
        if (::ftruncate(f.fd, 0) != 0) std::_Exit(5);
        volatile uint8_t x = static_cast<volatile uint8_t*>(p)[4096 + 1];
        (void)x;
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGBUS), "");
}

}  // namespace mapped
}  // namespace
