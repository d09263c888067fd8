// Tests of the read-ahead of front-to-back scans in a write-through page
// cache: a scan over many more pages than the cache holds reads big blocks
// and sees the right bytes, a file scanned again keeps to the cache,
// writes made during a scan are seen by it and
// reach the file, a failed write drops what the buffer held, and the end
// of the file (a partial last record, a file that grows) reads as it does
// without read-ahead.
#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "dxfixture.h"
#include "err/derror.h"

namespace {

uint8_t byte_at(int64_t offset) { return static_cast<uint8_t>((offset * 7 + offset / 251) & 0xFF); }

// A file of n bytes of byte_at, written behind any cache.
int pattern_file(const std::string& path, int64_t n) {
  int fd = sys::file_open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  std::vector<uint8_t> b(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) b[static_cast<size_t>(i)] = byte_at(i);
  EXPECT_EQ(sys::file_write_at(fd, b.data(), b.size(), 0), n);
  return fd;
}

using dxtest::reads_during;

std::vector<uint8_t> on_disk(int fd) {
  std::vector<uint8_t> b(static_cast<size_t>(sys::file_size(fd)));
  EXPECT_EQ(sys::file_read_at(fd, b.data(), b.size(), 0), static_cast<long>(b.size()));
  return b;
}

TEST(DxReadAhead, ScanOverMorePagesThanTheCacheHoldsReadsFewBigBlocks) {
  std::string dir = dxtest::temp_dir();
  const int64_t size = 300005;  // 18751 pages of 16 bytes; 25000 records of 12 and 5 bytes over
  int fd = pattern_file(dir + "/scan", size);
  dx::PageCache c(16, 4, false, true);
  uint8_t rec[12];
  bool right = true;
  int64_t at = 0;
  long reads = reads_during([&] {
    for (; at + 12 <= size; at += 12) {
      ASSERT_EQ(c.read(fd, rec, 12, at), 12) << at;
      for (int i = 0; i < 12; ++i) right = right && rec[i] == byte_at(at + i);
    }
    EXPECT_EQ(c.read(fd, rec, 12, at), 5);  // the partial last record
    for (int i = 0; i < 5; ++i) right = right && rec[i] == byte_at(at + i);
    EXPECT_EQ(c.read(fd, rec, 12, size), 0);
  });
  EXPECT_TRUE(right);
  // The first pages one by one until the reads are seen to be a scan, then
  // blocks of 128 KiB (the last reaches the end).
  EXPECT_LE(reads, 8);
  // Reads at random still go through the cache and are right.
  for (int64_t o : {int64_t(5), int64_t(150001), int64_t(299990), int64_t(77)}) {
    ASSERT_EQ(c.read(fd, rec, 12, o), static_cast<long>(std::min<int64_t>(12, size - o)));
    EXPECT_EQ(rec[3], byte_at(o + 3));
  }
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

// A file scanned again (a pass per group of a report, say) keeps to the
// cache from its second pass on, so that the later passes read nothing.
TEST(DxReadAhead, AFileScannedAgainKeepsToTheCache) {
  std::string dir = dxtest::temp_dir();
  const int64_t size = 200000;  // 12500 pages of 16 bytes, more than one block
  int fd = pattern_file(dir + "/again", size);
  dx::PageCache c(16, 20000, false, true);
  uint8_t rec[10];
  auto pass = [&] {
    for (int64_t at = 0; at < size; at += 10) {
      ASSERT_EQ(c.read(fd, rec, 10, at), 10);
      ASSERT_EQ(rec[9], byte_at(at + 9)) << at;
    }
  };
  EXPECT_LE(reads_during(pass), 6);      // a scan: its first pages, then blocks
  EXPECT_GE(reads_during(pass), 4000);   // again: page by page into the cache
  EXPECT_EQ(reads_during(pass), 0);      // held
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(DxReadAhead, WritesDuringAScanAreSeenAndReachTheFile) {
  std::string dir = dxtest::temp_dir();
  const int64_t size = 4000;  // 400 records of 10 bytes
  int fd = pattern_file(dir + "/w", size);
  std::vector<uint8_t> model(static_cast<size_t>(size));
  for (int64_t i = 0; i < size; ++i) model[static_cast<size_t>(i)] = byte_at(i);
  dx::PageCache c(16, 4, false, true);
  uint8_t rec[10];
  int64_t end = size;
  for (int64_t at = 0; at < end; at += 10) {
    ASSERT_EQ(c.read(fd, rec, 10, at), 10) << at;
    ASSERT_EQ(std::memcmp(rec, model.data() + at, 10), 0) << at;
    rec[0] = static_cast<uint8_t>('A' + at % 26);  // update the record just read
    ASSERT_EQ(c.write(fd, rec, 10, at), 10);
    std::memcpy(model.data() + at, rec, 10);
    if (at == 1000) {  // change one ahead of the scan, across a page end
      ASSERT_EQ(c.write(fd, "ahead", 5, 2013), 5);
      std::memcpy(model.data() + 2013, "ahead", 5);
    }
    if (at + 10 == end && end < size + 50) {  // append behind the last record
      std::memset(rec, 'N', 10);
      ASSERT_EQ(c.write(fd, rec, 10, end), 10);
      model.insert(model.end(), rec, rec + 10);
      end += 10;
    }
  }
  EXPECT_EQ(end, size + 50);
  EXPECT_EQ(c.size(fd), end);
  EXPECT_EQ(on_disk(fd), model);
  // A write that fails part-way: the scan then reads what the file holds.
  ASSERT_EQ(c.read(fd, rec, 10, 0), 10);
  ASSERT_EQ(c.read(fd, rec, 10, 16), 10);  // a scan again, from its second page
  sys::file_fault(sys::FileOp::Write, 1, ENOSPC, true);
  EXPECT_EQ(c.write(fd, "0123456789", 10, 40), -1);
  sys::file_fault_reset();
  std::vector<uint8_t> disk = on_disk(fd);
  for (int64_t at = 0; at < end; at += 10) {
    ASSERT_EQ(c.read(fd, rec, 10, at), 10) << at;
    ASSERT_EQ(std::memcmp(rec, disk.data() + at, 10), 0) << at;
  }
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(DxReadAhead, TheEndOfTheFileReadsAsWithoutReadAhead) {
  std::string dir = dxtest::temp_dir();
  int fd = pattern_file(dir + "/e", 100);  // 8 records of 12 and 4 bytes over
  dx::PageCache c(16, 4, false, true);
  uint8_t rec[12];
  for (int64_t at = 0; at < 96; at += 12) ASSERT_EQ(c.read(fd, rec, 12, at), 12) << at;
  EXPECT_EQ(c.read(fd, rec, 12, 96), 4);
  EXPECT_EQ(rec[2], byte_at(98));
  EXPECT_EQ(c.read(fd, rec, 12, 100), 0);
  EXPECT_EQ(c.read(fd, rec, 12, 5000), 0);
  // The file grows through the cache: the last record is whole now.
  ASSERT_EQ(c.write(fd, "ABCDEFGHIJKL", 12, 100), 12);
  ASSERT_EQ(c.read(fd, rec, 12, 96), 12);
  EXPECT_EQ(std::memcmp(rec + 4, "ABCDEFGH", 8), 0);
  ASSERT_EQ(c.read(fd, rec, 12, 108), 4);
  EXPECT_EQ(std::memcmp(rec, "IJKL", 4), 0);
  // Grown with a hole beyond what the buffer held: zeros, then the bytes.
  ASSERT_EQ(c.write(fd, "Z", 1, 300), 1);
  EXPECT_EQ(c.size(fd), 301);
  ASSERT_EQ(c.read(fd, rec, 12, 288), 12);
  EXPECT_EQ(rec[0], 0);
  EXPECT_EQ(rec[11], 0);
  ASSERT_EQ(c.read(fd, rec, 12, 296), 5);
  EXPECT_EQ(rec[4], 'Z');
  // Changed behind the cache and forgotten: read again from the file.
  ASSERT_EQ(sys::file_write_at(fd, "q", 1, 20), 1);
  c.forget(fd);
  ASSERT_EQ(c.read(fd, rec, 12, 12), 12);
  EXPECT_EQ(rec[8], 'q');
  sys::file_close(fd);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
