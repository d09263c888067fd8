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
    for (const RunFile& r : runs)
      if (r.fd >= 0) close(r.fd);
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
      for (size_t r = first; r < last; ++r) {  // their room goes back at once
        close(files->runs[r].fd);
        files->runs[r].fd = -1;
      }
    }
    std::swap(files->runs, longer.runs);
  }
  return true;
}

// Reads on until the buffer holds `wanted` bytes or the input ends,
// growing the buffer as far as that.
bool fill(Input& input, TextBuffer* text, size_t wanted, bool* all_read, std::string* why) {
  while (!*all_read && text->used < wanted) {
    if (text->used == text->capacity() &&
        !text->block.resize(std::min(std::max(text->capacity() * 2, text->used + 1), wanted))) {
      *why = kNoMemory;
      return false;
    }
    ssize_t n = input.read(text->data() + text->used, text->capacity() - text->used, why);
    if (n < 0) return false;
    if (n == 0) *all_read = true;
    text->used += size_t(n);
  }
  return true;
}

// Opens the output, has write(output, its name in messages) fill it, and
// puts it in place; on any failure the output's file stays as it was.
template <typename Write>
bool to_output(const std::string& path, std::string* why, Write write) {
  Output out;
  if (!open_output(path, &out, why)) return false;
  if (!write(out, out.path.empty() ? std::string("standard output") : quoted(path)) || !finish_output(&out, why)) {
    abandon_output(&out);
    return false;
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
  if (!text.block.resize(std::max(size_t(std::min<uint64_t>(known, budget)), kSmallestBuffer))) {
    *why = kNoMemory;
    return false;
  }
  RunFiles files;
  bool all_read = false;
  size_t wanted = budget;
  for (;;) {
    if (!fill(input, &text, wanted, &all_read, why)) return false;
    size_t end = run_end(text.data(), text.used, all_read, budget, threads);
    if (end == 0) {
      if (all_read) break;  // nothing left
      wanted = text.used * 2;  // a line longer than the budget: a run of its own
      continue;
    }
    wanted = budget;
    RunOrder order;
    if (!sort_run(text.data(), end, keys, threads, &order)) {
      *why = kNoMemory;
      return false;
    }
    if (files.runs.empty() && all_read && end == text.used) {  // all in one run: straight to the output
      return to_output(options.output, why, [&](Output& out, const std::string& name) {
        return write_run(text.data(), order, out.fd, name, out.replaces_file(), threads, &out.written, why);
      });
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

  // The runs (none for an empty input) merged into the output.
  text.block.release();
  size_t buffer_bytes = std::clamp(budget / (kMergeFanIn + 1), kSmallestBuffer, kLargestReadBuffer);
  if (!reduce_runs(&files, keys, buffer_bytes, why)) return false;
  return to_output(options.output, why, [&](Output& out, const std::string& name) {
    Writer w(out.fd, name);
    const bool done = merge_runs(files.runs, keys, buffer_bytes, &w, why) && w.flush(why);
    out.written = w.written();
    return done;
  });
}

}  // namespace zsort
