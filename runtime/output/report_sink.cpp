// report_sink: buffered writes of the report output; the first write error
// goes to the sink's failure handler and later output is dropped.
#include "output/report_sink.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>


namespace {

void fail(ReportSink& sink, int error_number) {
  sink.used = 0;
  if (sink.failed) return;
  sink.failed = true;
  if (sink.on_failure) sink.on_failure(error_number);
}

}  // namespace

bool report_sink_flush(ReportSink& sink) {
  if (sink.failed) {
    sink.used = 0;
    return false;
  }
  std::size_t done = 0;
  while (done < sink.used) {
    ssize_t n = ::write(sink.fd, sink.buffer + done, sink.used - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(sink, errno);
      return false;
    }
    if (n == 0) {  // a write that moves nothing would repeat forever
      fail(sink, EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
    sink.bytes_written += static_cast<std::uint64_t>(n);
  }
  sink.used = 0;
  return true;
}

bool report_sink_close(ReportSink& sink) {
  bool ok = report_sink_flush(sink);
  if (sink.fd > 2) {
    if (::close(sink.fd) != 0 && ok) {
      fail(sink, errno);
      ok = false;
    }
    sink.fd = -1;
  }
  return ok;
}

void report_sink_write(ReportSink& sink, std::string_view bytes) {
  while (!bytes.empty()) {
    if (sink.used == sizeof sink.buffer) report_sink_flush(sink);
    std::size_t room = sizeof sink.buffer - sink.used;
    std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(sink.buffer + sink.used, bytes.data(), n);
    sink.used += n;
    bytes.remove_prefix(n);
  }
}

