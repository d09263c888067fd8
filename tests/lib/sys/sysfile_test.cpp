// Tests of the file layer: positioned I/O and the fault-injection seam.
#include "sys/sysfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Exercises reads and writes at given offsets and the injection of failures into them, on one file
// in a fresh directory for each test. Armed faults and operation counts live in the file layer,
// not in the fixture, so they are reset both before and after a test; otherwise a fault that never
// fired could hit the next one.
class SysFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sysfile_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/f";
    sys::file_fault_reset();
  }
  void TearDown() override {
    sys::file_fault_reset();
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, path_;
};

TEST_F(SysFileTest, WritesAndReadsAtOffsets) {
  int fd = sys::file_open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Writing 4 bytes at offset 10 of an empty file makes its size 14, so the later read at 12 finds
  // only 2 bytes.
  EXPECT_EQ(sys::file_write_at(fd, "abcd", 4, 10), 4);
  EXPECT_EQ(sys::file_size(fd), 14);
  char buf[8] = {};
  EXPECT_EQ(sys::file_read_at(fd, buf, 4, 10), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  // A read past the end is short, not a failure.
  EXPECT_EQ(sys::file_read_at(fd, buf, 8, 12), 2);
  EXPECT_EQ(sys::file_read_at(fd, buf, 8, 100), 0);
  EXPECT_EQ(sys::file_close(fd), 0);
}

TEST_F(SysFileTest, NthWriteFailsWithGivenError) {
  int fd = sys::file_open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  sys::file_fault(sys::FileOp::Write, 2, ENOSPC);
  EXPECT_EQ(sys::file_write_at(fd, "aa", 2, 0), 2);
  // Cleared so that ENOSPC below can only come from the failing write.
  errno = 0;
  EXPECT_EQ(sys::file_write_at(fd, "bb", 2, 2), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(sys::file_write_at(fd, "cc", 2, 4), 2);  // the fault fires once
  // The failed write counts too.
  EXPECT_EQ(sys::file_op_count(sys::FileOp::Write), 3);
  sys::file_close(fd);
}

TEST_F(SysFileTest, ShortWriteLeavesHalfAndFails) {
  int fd = sys::file_open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // With the last argument true, half of the data lands before the failure: 3 of the 6 bytes.
  sys::file_fault(sys::FileOp::Write, 1, EIO, true);
  EXPECT_EQ(sys::file_write_at(fd, "abcdef", 6, 0), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(sys::file_size(fd), 3);
  sys::file_close(fd);
}

TEST_F(SysFileTest, OpenFaultAndMissingFile) {
  EXPECT_EQ(sys::file_open((dir_ + "/missing").c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  // A count of 1 hits the next open, although this test has already made one.
  sys::file_fault(sys::FileOp::Open, 1, EACCES);
  EXPECT_EQ(sys::file_open(path_.c_str(), O_RDWR | O_CREAT, 0644), -1);
  EXPECT_EQ(errno, EACCES);
}

}  // namespace
