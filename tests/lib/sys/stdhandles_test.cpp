// stdhandles_test: keep_standard_handles in a child process started with
// standard handles closed: the numbers are taken, the next open gets 3 or
// above, and the handles are as unusable as closed ones (EBADF).
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sys/stdhandles.h"

namespace {

// Runs check in a child with the handles of mask (bit n: handle n) closed;
// the child's exit status (0: every promise held).
int in_child(int mask, int (*check)()) {
  pid_t pid = fork();
  if (pid == 0) {
    for (int fd = 0; fd <= 2; ++fd)
      if (mask & (1 << fd)) close(fd);
    _exit(check());
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 100;
}

int closed_handles_are_taken_and_unusable() {
  if (sys::keep_standard_handles() != 0) return 1;
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1) return 2;
  int f = open("/dev/null", O_RDONLY);
  if (f < 3) return 3;
  char c = 'x';
  if (write(1, &c, 1) != -1 || errno != EBADF) return 4;
  if (write(2, &c, 1) != -1 || errno != EBADF) return 5;
  if (read(0, &c, 1) != -1 || errno != EBADF) return 6;
  return 0;
}

int open_handles_are_left_alone() {
  struct stat before {};
  if (fstat(1, &before) != 0) return 1;
  if (sys::keep_standard_handles() != 0) return 2;
  struct stat after {};
  if (fstat(1, &after) != 0 || after.st_ino != before.st_ino || after.st_dev != before.st_dev) return 3;
  return 0;
}

TEST(StdHandles, ClosedHandlesAreTakenOnDevNullAndStayUnusable) {
  EXPECT_EQ(in_child(7, closed_handles_are_taken_and_unusable), 0);
}

TEST(StdHandles, OnlyTheClosedOnesAreTaken) {
  EXPECT_EQ(in_child(0, open_handles_are_left_alone), 0);
  // Only standard output closed: input and error keep what they were.
  EXPECT_EQ(in_child(2, [] {
              struct stat in0 {};
              if (fstat(0, &in0) != 0) return 1;
              if (sys::keep_standard_handles() != 0) return 2;
              struct stat in1 {};
              if (fstat(0, &in1) != 0 || in1.st_ino != in0.st_ino) return 3;
              char c = 'x';
              if (write(1, &c, 1) != -1 || errno != EBADF) return 4;
              return open("/dev/null", O_RDONLY) >= 3 ? 0 : 5;
            }),
            0);
}

}  // namespace
