// Tests of the page cache: reads see every write, partial pages grow, a
// failed write drops what it touched, and closing forgets the handle.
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

}  // namespace
