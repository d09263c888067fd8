// Tests of the page cache: reads see every write, partial pages grow, a
// failed write drops what it touched, and forgetting a handle writes and
// drops its own pages only, giving their room back for the next files.
#include <fcntl.h>

#include <cerrno>

#include "dxfixture.h"
#include "err/derror.h"

namespace {

TEST(DxCache, ReadsSeeWritesAndTheFileGrows) {
  std::string dir = dxtest::temp_dir();
  std::string p = dir + "/c";
  int fd = sys::file_open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  dx::PageCache c(16, 4, false);
  uint8_t buf[64] = {};
  EXPECT_EQ(c.read(fd, buf, 8, 0), 0);  // empty file
  EXPECT_EQ(c.write(fd, "abcdefgh", 8, 0), 8);
  EXPECT_EQ(c.read(fd, buf, 8, 0), 8);
  EXPECT_EQ(std::memcmp(buf, "abcdefgh", 8), 0);
  EXPECT_EQ(c.write(fd, "XYZ", 3, 40), 3);  // beyond: a hole of zeros
  EXPECT_EQ(c.size(fd), 43);
  EXPECT_EQ(c.read(fd, buf, 43, 0), 43);
  EXPECT_EQ(buf[20], 0);
  EXPECT_EQ(std::memcmp(buf + 40, "XYZ", 3), 0);
  // Many pages: eviction keeps answers right.
  for (int i = 0; i < 20; ++i) {
    uint8_t v = static_cast<uint8_t>(i);
    ASSERT_EQ(c.write(fd, &v, 1, i * 16 + 3), 1);
  }
  for (int i = 0; i < 20; ++i) {
    uint8_t v = 0xEE;
    ASSERT_EQ(c.read(fd, &v, 1, i * 16 + 3), 1);
    EXPECT_EQ(v, i);
  }
  sys::file_fault(sys::FileOp::Write, 1, ENOSPC, true);
  EXPECT_EQ(c.write(fd, "12345678", 8, 0), -1);
  sys::file_fault_reset();
  EXPECT_EQ(c.read(fd, buf, 8, 0), 8);
  EXPECT_EQ(std::memcmp(buf, "1234efgh", 8), 0);  // what the disk holds
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(DxCache, WriteBackKeepsChangesUntilFlushedInTheRightPlaces) {
  std::string dir = dxtest::temp_dir();
  std::string p = dir + "/c";
  int fd = sys::file_open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  dx::PageCache c(16, 2, true);
  uint8_t page[16];
  std::memset(page, 'x', 16);
  ASSERT_EQ(c.write(fd, page, 16, 32), 16);  // page 2; pages 0 and 1 are a hole
  EXPECT_EQ(sys::file_size(fd), 0);         // nothing on disk yet
  EXPECT_EQ(c.size(fd), 48);
  uint8_t buf[48];
  ASSERT_EQ(c.read(fd, buf, 48, 0), 48);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[40], 'x');
  ASSERT_EQ(c.write(fd, "ab", 2, 3), 2);     // a part of page 0
  ASSERT_EQ(c.write(fd, page, 16, 64), 16);  // a third page: one must go to disk first
  EXPECT_GE(sys::file_size(fd), 16);
  ASSERT_EQ(c.flush(fd), 1);
  EXPECT_EQ(sys::file_size(fd), 80);
  uint8_t disk[80];
  ASSERT_EQ(sys::file_read_at(fd, disk, 80, 0), 80);
  EXPECT_EQ(std::memcmp(disk + 3, "ab", 2), 0);
  EXPECT_EQ(disk[40], 'x');
  EXPECT_EQ(disk[70], 'x');
  // A failing write at flush time is reported.
  ASSERT_EQ(c.write(fd, "cd", 2, 3), 2);
  sys::file_fault(sys::FileOp::Write, 1, ENOSPC);
  EXPECT_EQ(c.flush(fd), 0);
  sys::file_fault_reset();
  EXPECT_EQ(derror(), derr::kIoError);
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

using dxtest::reads_during;

// Writes that reach the file layer, counted while f runs.
template <class F>
long writes_during(F f) {
  long before = sys::file_op_count(sys::FileOp::Write);
  f();
  return sys::file_op_count(sys::FileOp::Write) - before;
}

TEST(DxCache, ChangedPagesNextToEachOtherGoOutInOneWrite) {
  std::string dir = dxtest::temp_dir();
  int fd = sys::file_open((dir + "/c").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  dx::PageCache c(16, 8, true);
  auto page_of = [](int i) {
    std::vector<uint8_t> b(16);
    for (int k = 0; k < 16; ++k) b[static_cast<size_t>(k)] = static_cast<uint8_t>(i * 16 + k);
    return b;
  };
  // Forty pages through eight slots: a page that must make room goes with
  // the changed pages beside it, so far fewer writes than evictions.
  long writes = writes_during([&] {
    for (int i = 0; i < 40; ++i) ASSERT_EQ(c.write(fd, page_of(i).data(), 16, i * 16), 16);
  });
  EXPECT_LE(writes, 8);
  EXPECT_GE(writes, 1);
  // The first write of a run fails: that page goes alone, the others stay
  // held and changed.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(c.write(fd, page_of(100 + i).data(), 16, i * 16), 16);
  sys::file_fault(sys::FileOp::Write, 1, ENOSPC);
  for (int i = 40; i < 48; ++i) ASSERT_EQ(c.write(fd, page_of(i).data(), 16, i * 16), 16);
  sys::file_fault_reset();
  (void)derror();
  // At the flush, likewise: page by page after the run fails.
  sys::file_fault(sys::FileOp::Write, 1, ENOSPC);
  EXPECT_EQ(c.flush(fd), 1);
  sys::file_fault_reset();
  std::vector<uint8_t> disk(48 * 16);
  ASSERT_EQ(sys::file_read_at(fd, disk.data(), disk.size(), 0), static_cast<long>(disk.size()));
  for (int i = 0; i < 48; ++i) {
    auto want = page_of(i < 40 ? 100 + i : i);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), disk.begin() + i * 16)) << "page " << i;
  }
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(DxCache, ForgettingOneHandleWritesItsChangesAndLeavesTheOthers) {
  std::string dir = dxtest::temp_dir();
  int a = sys::file_open((dir + "/a").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  int b = sys::file_open((dir + "/b").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  dx::PageCache c(16, 8, true);
  uint8_t page[16];
  std::memset(page, 'a', 16);
  ASSERT_EQ(c.write(a, page, 16, 0), 16);
  ASSERT_EQ(c.write(a, page, 16, 16), 16);
  std::memset(page, 'b', 16);
  ASSERT_EQ(c.write(b, page, 16, 0), 16);
  c.forget(a);
  EXPECT_EQ(sys::file_size(a), 32);  // a's changes are on disk
  EXPECT_EQ(sys::file_size(b), 0);   // b's are still held back
  uint8_t buf[16];
  EXPECT_EQ(reads_during([&] { ASSERT_EQ(c.read(b, buf, 16, 0), 16); }), 0);
  EXPECT_EQ(buf[5], 'b');
  // a is read from the file again, and sees a change made behind the cache.
  ASSERT_EQ(sys::file_write_at(a, "Z", 1, 20), 1);
  EXPECT_EQ(reads_during([&] { ASSERT_EQ(c.read(a, buf, 16, 16), 16); }), 1);
  EXPECT_EQ(buf[4], 'Z');
  ASSERT_EQ(c.flush(-1), 1);
  EXPECT_EQ(sys::file_size(b), 16);
  sys::file_close(a);
  sys::file_close(b);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(DxCache, PagesOfForgottenHandlesAreReusedBeforeHeldOnesAreEvicted) {
  std::string dir = dxtest::temp_dir();
  int keep = sys::file_open((dir + "/keep").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  uint8_t page[64];
  std::memset(page, 'k', 64);
  ASSERT_EQ(sys::file_write_at(keep, page, 64, 0), 64);
  dx::PageCache c(16, 8, false);
  uint8_t buf[64];
  EXPECT_EQ(reads_during([&] { ASSERT_EQ(c.read(keep, buf, 64, 0), 64); }), 4);
  // Many short-lived files, each of 3 pages: the 4 free slots take them in
  // turn, so the long-lived file's pages are never pushed out.
  for (int round = 0; round < 200; ++round) {
    std::string p = dir + "/t" + std::to_string(round % 3);
    int t = sys::file_open(p.c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_EQ(c.write(t, page, 48, 0), 48);
    ASSERT_EQ(c.read(t, buf, 48, 0), 48);
    c.forget(t);
    sys::file_close(t);
  }
  EXPECT_EQ(reads_during([&] { ASSERT_EQ(c.read(keep, buf, 64, 0), 64); }), 0);
  EXPECT_EQ(buf[63], 'k');
  c.clear();
  EXPECT_EQ(reads_during([&] { ASSERT_EQ(c.read(keep, buf, 64, 0), 64); }), 4);
  sys::file_close(keep);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

// A close flushes the shared caches only when they exist: before the index
// cache is made there is nothing to write, and afterwards its changed
// blocks go out as a flush() of the cache itself sends them.
TEST(DxCache, PagesOfTheSharedCachesFlushOnlyOnceACacheIsMade) {
  std::string dir = dxtest::temp_dir();
  std::string p = dir + "/c";
  int fd = sys::file_open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  EXPECT_EQ(dx::flush_index_pages(fd), 1);  // each test runs in a process of its own
  EXPECT_EQ(dx::flush_record_pages(fd), 1);
  uint8_t block[512];
  std::memset(block, 'b', sizeof block);
  ASSERT_EQ(dx::index_cache().write(fd, block, sizeof block, 0), 512);
  EXPECT_EQ(sys::file_size(fd), 0);  // held back
  EXPECT_EQ(dx::flush_index_pages(fd), 1);
  EXPECT_EQ(sys::file_size(fd), 512);
  ASSERT_EQ(dx::record_cache().write(fd, "r", 1, 512), 1);
  EXPECT_EQ(dx::flush_record_pages(fd), 1);
  EXPECT_EQ(sys::file_size(fd), 513);
  dx::index_cache().forget(fd);
  dx::record_cache().forget(fd);
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

namespace {

// The generation stays while reads are served from held pages, and moves
// on with everything that may change what a read gives: a page loaded, a
// write, a page changed in place, a page pushed out, a handle forgotten.
TEST(DxCache, GenerationMovesWithEveryChangeOfWhatIsHeld) {
  std::string dir = dxtest::temp_dir();
  std::string p = dir + "/g";
  int fd = sys::file_open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  uint8_t page[16];
  std::memset(page, 'a', 16);
  ASSERT_EQ(sys::file_write_at(fd, page, 16, 0), 16);
  ASSERT_EQ(sys::file_write_at(fd, page, 16, 16), 16);
  ASSERT_EQ(sys::file_write_at(fd, page, 16, 32), 16);
  dx::PageCache c(16, 2, true);
  uint64_t g = c.generation();
  EXPECT_NE(g, 0u);
  uint8_t buf[16];
  auto moved = [&] {
    const uint64_t now = c.generation();
    const bool m = now != g;
    g = now;
    return m;
  };
  ASSERT_EQ(c.read(fd, buf, 16, 0), 16);
  EXPECT_TRUE(moved()) << "page loaded";
  ASSERT_EQ(c.read(fd, buf, 16, 0), 16);
  uint64_t* mark = nullptr;
  ASSERT_NE(c.peek_marked(fd, 0, 16, &mark), nullptr);
  ASSERT_NE(c.peek(fd, 0, 16), nullptr);
  EXPECT_FALSE(moved()) << "reads of a held page";
  ASSERT_EQ(c.write(fd, "b", 1, 3), 1);
  EXPECT_TRUE(moved()) << "write";
  ASSERT_NE(c.modify(fd, 0), nullptr);
  EXPECT_TRUE(moved()) << "changed in place";
  ASSERT_EQ(c.read(fd, buf, 16, 16), 16);
  EXPECT_TRUE(moved()) << "second page loaded";
  ASSERT_EQ(c.read(fd, buf, 16, 32), 16);
  EXPECT_TRUE(moved()) << "third page loaded, one pushed out";
  c.forget(fd);
  EXPECT_TRUE(moved()) << "forgotten";
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

namespace {

// The count of changes stays with every read, wherever it is served from,
// and moves with everything by which this process may change a file: a
// write, a page changed in place, a handle forgotten, everything dropped.
TEST(DxCache, ChangesMoveWithWritesAndForgettingNotWithReads) {
  std::string dir = dxtest::temp_dir();
  std::string p = dir + "/c";
  int fd = sys::file_open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  uint8_t page[16];
  std::memset(page, 'a', 16);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(sys::file_write_at(fd, page, 16, 16 * i), 16);
  dx::PageCache c(16, 2, true);
  uint64_t n = c.changes();
  EXPECT_NE(n, 0u);
  uint8_t buf[16];
  auto moved = [&] {
    const uint64_t now = c.changes();
    const bool m = now != n;
    n = now;
    return m;
  };
  for (int i = 0; i < 4; ++i) ASSERT_EQ(c.read(fd, buf, 16, 16 * i), 16);  // loaded, pushed out
  ASSERT_EQ(c.read(fd, buf, 16, 48), 16);
  uint64_t* mark = nullptr;
  ASSERT_NE(c.peek_marked(fd, 48, 16, &mark), nullptr);
  EXPECT_FALSE(moved()) << "reads";
  ASSERT_EQ(c.write(fd, "b", 1, 3), 1);
  EXPECT_TRUE(moved()) << "write";
  ASSERT_NE(c.modify(fd, 0), nullptr);
  EXPECT_TRUE(moved()) << "changed in place";
  c.forget(fd);
  EXPECT_TRUE(moved()) << "forgotten";
  c.clear();
  EXPECT_TRUE(moved()) << "cleared";
  c.set_write_back(false);
  EXPECT_TRUE(moved()) << "writing through";
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
