// Tests of locks: the whole-file lock conflicts with every other holder,
// even another process, and is given back by dunlockf and dclose; index
// region locks are always granted.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

class DlockTest : public dttest::TempDir {
 protected:
  void SetUp() override {
    dttest::TempDir::SetUp();
    path_ = make_file("stock", "access indexed\nfield k char 4\nkey k\n");
  }
  void TearDown() override {
    for (FileControlBlock* f = open_files(); f != nullptr; f = open_files()) dclose(f);
    dttest::TempDir::TearDown();
  }
  // Whether a separate open of the data file can take a write lock now.
  bool others_can_lock() {
    int fd = sys::file_open(path_.c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    bool ok = sys::file_lock(fd, sys::FileLock::Write) == 0;
    sys::file_close(fd);
    return ok;
  }
  std::string path_;
};

TEST_F(DlockTest, LockKeepsOthersOutUntilUnlocked) {
  FileControlBlock* f = dopen(path_.c_str(), "u");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_TRUE(others_can_lock());
  EXPECT_EQ(dlockf(f), 1);
  EXPECT_FALSE(others_can_lock());
  EXPECT_EQ(dlockf(f), 1);  // taking it again through the same file is granted
  EXPECT_EQ(dunlockf(f), 1);
  EXPECT_TRUE(others_can_lock());
  EXPECT_EQ(dunlockf(f), 1);  // nothing held: still fine
}

TEST_F(DlockTest, LockHeldElsewhereGives1045) {
  int fd = sys::file_open(path_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(sys::file_lock(fd, sys::FileLock::Write), 0);
  FileControlBlock* f = dopen(path_.c_str(), "u");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dlockf(f), 0);
  EXPECT_EQ(derror(), 1045);
  EXPECT_EQ(std::string(derrmsg()), "lock on file " + path_ + " failed [Resource temporarily unavailable]");
  sys::file_close(fd);
  EXPECT_EQ(dlockf(f), 1);
}

TEST_F(DlockTest, FileLockedByAnotherProcessGives1045UntilItsClose) {
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The other process: open and lock through the library, report, wait.
    FileControlBlock* g = dopen(path_.c_str(), "u");
    char status = g != nullptr && dlockf(g) == 1 ? 'L' : 'E';
    (void)!write(ready[1], &status, 1);
    char go;
    (void)!read(done[0], &go, 1);
    dclose(g);
    _exit(0);
  }
  char status = 0;
  ASSERT_EQ(read(ready[0], &status, 1), 1);
  ASSERT_EQ(status, 'L');

  FileControlBlock* f = dopen(path_.c_str(), "u");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dlockf(f), 0);
  EXPECT_EQ(derror(), 1045);
  EXPECT_EQ(std::string(derrmsg()), "lock on file " + path_ + " failed [Resource temporarily unavailable]");

  ASSERT_EQ(write(done[1], "x", 1), 1);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  EXPECT_EQ(dlockf(f), 1);  // the other process closed its file
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(DlockTest, SecondOpenInTheSameProcessSharesTheLock) {
  FileControlBlock* a = dopen(path_.c_str(), "u");
  FileControlBlock* b = dopen(path_.c_str(), "r");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(dlockf(a), 1);
  EXPECT_EQ(dlockf(b), 1);
  EXPECT_EQ(dclose(b), 1);
  EXPECT_FALSE(others_can_lock());  // a still holds its file and lock
}

TEST_F(DlockTest, ClosedFileCannotBeLocked) {
  FileControlBlock* f = dopen(path_.c_str(), "u");
  ASSERT_NE(f, nullptr);
  dclose(f);
  EXPECT_EQ(dlockf(f), 0);
  EXPECT_EQ(derror(), 1008);
}

TEST_F(DlockTest, RegionLocksAreGranted) {
  FileControlBlock* f = dopen(path_.c_str(), "u");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dlockr(f, 1, 2 * kIndexBlockSize, kIndexBlockSize), 0);
  EXPECT_EQ(dlockr(f, 0, 2 * kIndexBlockSize, kIndexBlockSize), 0);
  EXPECT_EQ(dlockr(f, 1, 0, 0), 0);
}

}  // namespace
