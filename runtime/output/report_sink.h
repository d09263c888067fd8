// report_sink: the buffered byte stream that the report output goes to (the
// print file or standard output). A write error is never ignored: the first
// one is handed to the failure handler (in zar a fatal error, status 1) and
// everything written after it is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>


struct ReportSink {
  int fd = 1;
  // Called once, with the errno of the first failed write or close.
  void (*on_failure)(int error_number) = nullptr;
  bool failed = false;
  std::size_t used = 0;
  std::uint64_t bytes_written = 0;  // bytes handed to the system so far
  char buffer[64 * 1024];
};

// Writes out the buffered bytes; false when this or an earlier write failed.
bool report_sink_flush(ReportSink& sink);

// Flushes and closes the descriptor (unless it is standard output or error);
// false when anything failed.
bool report_sink_close(ReportSink& sink);

inline void report_sink_put(ReportSink& sink, char c) {
  if (sink.used == sizeof sink.buffer) report_sink_flush(sink);
  sink.buffer[sink.used++] = c;
}

void report_sink_write(ReportSink& sink, std::string_view bytes);

