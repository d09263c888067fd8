// report_sink: buffering, and write errors that reach the failure handler
// exactly once instead of being ignored.
#include "output/report_sink.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <gtest/gtest.h>

namespace output_test {
namespace {

// Shared by the tests that record failures, so each clears it first.
std::vector<int> g_failures;
void record_failure(int error_number) { g_failures.push_back(error_number); }

TEST(ReportSink, LargeWritesArriveWholeAndInOrder) {
  ReportSink sink;
  sink.fd = memfd_create("sink", 0);
  std::string big;
  for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 26);
  report_sink_write(sink, big.substr(0, 70000));
  // One large write followed by 130000 single characters shows that both ways in keep their order.
  for (char c : big.substr(70000)) report_sink_put(sink, c);
  ASSERT_TRUE(report_sink_flush(sink));
  EXPECT_EQ(sink.bytes_written, big.size());
  std::string back(big.size(), '\0');
  ASSERT_EQ(pread(sink.fd, back.data(), back.size(), 0), static_cast<ssize_t>(back.size()));
  EXPECT_EQ(back, big);
  ::close(sink.fd);
}

TEST(ReportSink, FullDiskReachesTheHandlerOnce) {
  g_failures.clear();
  ReportSink sink;
  // Linux lets this device be opened, but each write to it fails with ENOSPC.
  sink.fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(sink.fd, 0);
  sink.on_failure = record_failure;
  report_sink_write(sink, "report line\n");
  EXPECT_FALSE(report_sink_flush(sink));
  // The sink stays failed: later flushes and the close return false, yet the handler is not called
  // again, so one entry is expected.
  report_sink_write(sink, "more\n");
  EXPECT_FALSE(report_sink_flush(sink));
  EXPECT_FALSE(report_sink_close(sink));
  EXPECT_EQ(g_failures, std::vector<int>{ENOSPC});
}

TEST(ReportSink, ClosedPipeReachesTheHandler) {
  g_failures.clear();
  // By default SIGPIPE would end the test process; ignored, it lets the write fail with EPIPE
  // instead.
  auto old = std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ::close(fds[0]);
  ReportSink sink;
  sink.fd = fds[1];
  sink.on_failure = record_failure;
  report_sink_write(sink, "x");
  // Nothing flushes before this, so the close itself has to report the lost text.
  EXPECT_FALSE(report_sink_close(sink));
  EXPECT_EQ(g_failures, std::vector<int>{EPIPE});
  // The signal's handling belongs to the whole process, so later tests need the old one back.
  std::signal(SIGPIPE, old);
}

}  // namespace
}  // namespace output_test
