// Tests of the library's write routine: whole buffers through pipes that
// take them in parts, interrupted writes, and refused writes.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "sys/syswrite.h"

namespace {

// Reads everything from fd until end of file.
std::string drain(int fd) {
  std::string all;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return all;
    all.append(buf, static_cast<size_t>(n));
  }
}

void on_alarm(int) {}

TEST(WriteBytes, AllOfALargeBufferGetsThroughAPipeDespiteInterrupts) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  std::string got;
  std::thread reader([&] {
    sigset_t alarm;  // the ticks are for the writing thread only
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    usleep(50000);  // let the writer fill the pipe and block first
    got = drain(fds[0]);
  });
  struct sigaction sa {}, old {};
  sa.sa_handler = on_alarm;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, &old);
  itimerval tick{{0, 2000}, {0, 2000}};
  setitimer(ITIMER_REAL, &tick, nullptr);
  long n = sys::write_bytes(fds[1], data.data(), data.size());
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(n, static_cast<long>(data.size()));
  EXPECT_TRUE(got == data);
}

TEST(WriteBytes, ARefusedWriteIsMinusOneWithErrno) {
  int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_EQ(sys::write_bytes(fd, "abc", 3), -1);
  EXPECT_EQ(errno, EBADF);
  close(fd);
  EXPECT_EQ(sys::write_bytes(-1, "abc", 3), -1);
}

TEST(WriteBytes, NothingToWriteIsZero) {
  int fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sys::write_bytes(fd, "", 0), 0);
  close(fd);
}

}  // namespace
