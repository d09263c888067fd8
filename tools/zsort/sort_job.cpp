// sort_job: reading runs, sorting them, and merging them into the output.
#include "sort_job.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "big_block.h"
#include "files.h"
#include "input.h"
#include "merge_runs.h"
#include "parallel.h"
#include "sort_run.h"
#include "write_run.h"

namespace zsort {
namespace {

constexpr size_t kMergeFanIn = 32;                   // runs merged at once
constexpr size_t kSmallestBuffer = size_t(64) << 10;  // bytes
constexpr size_t kLargestReadBuffer = size_t(4) << 20;

// The text of the run being gathered: text.data()[0 .. used).
struct TextBuffer {
  BigBlock block;
  size_t used = 0;
  char* data() const { return block.data(); }
  size_t capacity() const { return block.size(); }
};

const char kNoMemory[] = "not enough memory to sort";

// Where the run in text[0..used) ends: after the last line that keeps the
// run's memory within budget (at least one line), 0 without a whole line.
size_t run_end(const char* text, size_t used, bool all_read, size_t budget, unsigned threads) {
  if (all_read && used <= budget && count_lines(text, used, threads) <= (budget - used) / kRunBytesPerLine)
    return used;
  size_t at = 0, cost = 0;
  while (at < used) {
    const void* nl = std::memchr(text + at, '\n', used - at);
    if (nl == nullptr) break;
    size_t next = size_t(static_cast<const char*>(nl) - text) + 1;
    cost += next - at + kRunBytesPerLine;
    if (cost > budget && at > 0) break;
    at = next;
  }
  return at;
}

struct RunFiles {
  std::vector<RunFile> runs;
  ~RunFiles() {
    for (const RunFile& r : runs) close(r.fd);
  }
};

// Merges groups of runs into longer runs until one merge can take them all.
bool reduce_runs(RunFiles* files, const KeyList& keys, size_t buffer_bytes, std::string* why) {
  while (files->runs.size() > kMergeFanIn) {
    RunFiles longer;
    for (size_t first = 0; first < files->runs.size(); first += kMergeFanIn) {
      size_t last = std::min(first + kMergeFanIn, files->runs.size());
      std::vector<RunFile> group(files->runs.begin() + first, files->runs.begin() + last);
      int fd = create_unnamed_file(why);
      if (fd < 0) return false;
      longer.runs.push_back({fd, 0});
      Writer w(fd, "a temporary file");
      if (!merge_runs(group, keys, buffer_bytes, &w, why) || !w.flush(why)) return false;
      longer.runs.back().size = w.written();
    }
    std::swap(files->runs, longer.runs);
  }
  return true;
}

}  // namespace

size_t default_memory() {
  size_t physical = physical_memory();
  return std::max<size_t>(physical / 8, size_t(64) << 20);
}

bool sort_job(const Options& options, std::string* why) {
  const KeyList& keys = options.keys;
  size_t budget = size_t(std::min<uint64_t>(options.memory ? options.memory : default_memory(), kLargestRun));
  unsigned threads = options.threads ? options.threads : available_cores();

  Input input(options.inputs, threads);
  if (!input.open(why)) return false;

  TextBuffer text;
  uint64_t known = input.known_size() + options.inputs.size() + 1;
  size_t first = size_t(std::min<uint64_t>(known, budget));
  if (!text.block.resize(std::max(first, kSmallestBuffer))) {
    *why = kNoMemory;
    return false;
  }
  RunFiles files;
  bool all_read = false;
  for (;;) {
    // Gather text for a run: up to the budget, or all of it.
    while (!all_read && text.used < budget) {
      if (text.used == text.capacity() &&
          !text.block.resize(std::max(std::min(text.capacity() * 2, budget), text.used + 1))) {
        *why = kNoMemory;
        return false;
      }
      ssize_t n = input.read(text.data() + text.used, text.capacity() - text.used, why);
      if (n < 0) return false;
      if (n == 0) all_read = true;
      text.used += size_t(n);
    }
    size_t end = run_end(text.data(), text.used, all_read, budget, threads);
    if (end == 0) {
      if (all_read) break;  // nothing left
      // A line longer than the budget: the run is that one line.
      if (!text.block.resize(text.capacity() * 2)) {
        *why = kNoMemory;
        return false;
      }
      ssize_t n = input.read(text.data() + text.used, text.capacity() - text.used, why);
      if (n < 0) return false;
      if (n == 0) all_read = true;
      text.used += size_t(n);
      continue;
    }
    RunOrder order;
    if (!sort_run(text.data(), end, keys, threads, &order)) {
      *why = kNoMemory;
      return false;
    }
    if (files.runs.empty() && all_read && end == text.used) {
      // Everything fitted in one run: straight to the output.
      Output out;
      if (!open_output(options.output, &out, why)) return false;
      uint64_t written;
      if (!write_run(text.data(), order, out.fd, out.path.empty() ? "standard output" : quoted(out.path),
                     !out.temporary.empty(), threads, &written, why) ||
          !finish_output(&out, why)) {
        abandon_output(&out);
        return false;
      }
      return true;
    }
    int fd = create_unnamed_file(why);
    if (fd < 0) return false;
    files.runs.push_back({fd, 0});
    if (!write_run(text.data(), order, fd, "a temporary file", true, threads, &files.runs.back().size, why))
      return false;
    std::memmove(text.data(), text.data() + end, text.used - end);
    text.used -= end;
    if (all_read && text.used == 0) break;
  }

  // Nothing at all was read: the output is empty.
  size_t buffer_bytes = std::clamp(budget / (kMergeFanIn + 1), kSmallestBuffer, kLargestReadBuffer);
  text.block.release();
  if (!reduce_runs(&files, keys, buffer_bytes, why)) return false;
  Output out;
  if (!open_output(options.output, &out, why)) return false;
  Writer w(out.fd, out.path.empty() ? "standard output" : quoted(out.path));
  if (!merge_runs(files.runs, keys, buffer_bytes, &w, why) || !w.flush(why) || !finish_output(&out, why)) {
    abandon_output(&out);
    return false;
  }
  return true;
}

}  // namespace zsort
