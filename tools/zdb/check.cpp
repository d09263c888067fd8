// check: `zdb check N` verifies data file N and its index file: status
// bytes, the chain of deleted records, the structure of every index (order
// with ties by record number, fill, equal leaf depth, no block reached
// twice, the free list) and that each index holds exactly the entries of
// the active records. Each problem is one line on the standard output; the
// last line sums up. Exit status 1 when anything is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"
#include "dx/dxcheck.h"
#include "dx/dxnode.h"
#include "err/derror.h"

namespace zdb {
namespace {

void say(std::vector<std::string>& out, const std::string& s) {
  if (out.size() < 1000) out.push_back(s);
}

// Problems of the data file itself; counts active and deleted records.
std::vector<std::string> check_data(FileControlBlock* f, long* active, long* deleted) {
  std::vector<std::string> out;
  int64_t size = dx::record_cache().size(f->data_handle);
  if (f->record_length > 0 && size % f->record_length != 0)
    say(out, "the file ends in a partial record (" + std::to_string(size % f->record_length) +
                 " bytes after the last whole one)");
  int32_t count = dnrec(f);
  bool reuse = (f->flags & kFlagReuse) != 0;
  std::vector<uint8_t> status(static_cast<size_t>(count) + 1, 0);
  for (int32_t r = 1; r <= count; ++r) {
    if (dread(f, r) == 0) {
      (void)derror();
      continue;
    }
    uint8_t s = f->record_buffer[0];
    status[r] = s;
    if (s == kStatusActive) ++*active;
    else if (s == kStatusDeleted) ++*deleted;
    else if (s != kStatusUnused) {
      char b[80];
      std::snprintf(b, sizeof b, "record %ld: status byte 0x%02x is none of a, d and 0", long(r), s);
      say(out, b);
    }
  }
  if (reuse && f->access_method != kHashed && f->data_offset + 4 <= f->record_length && dread(f, 0) != 0 &&
      f->record_buffer[0] == kStatusActive) {
    std::vector<uint8_t> seen(static_cast<size_t>(count) + 1, 0);
    int32_t h = dx::get32(f->record_buffer.data() + f->data_offset);
    int32_t from = 0;
    while (h != 0) {
      std::string at = "chain of deleted records: record " + std::to_string(from) + " links to " + std::to_string(h);
      if (h < 1 || h > count) {
        say(out, at + ", outside the file");
        break;
      }
      if (seen[h]) {
        say(out, at + ", met before (a loop)");
        break;
      }
      seen[h] = 1;
      if (status[h] != kStatusDeleted) {
        say(out, at + ", which is not deleted");
        break;
      }
      if (dread(f, h) == 0) break;
      from = h;
      h = dx::get32(f->record_buffer.data() + f->data_offset);
    }
  } else {
    (void)derror();
  }
  return out;
}

}  // namespace

int check_command(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zdb check N\n", stderr);
    return 1;
  }
  const std::string name = argv[1];
  OpenFile file(name.c_str(), Use::Read);
  FileControlBlock* f = file.get();
  if (f == nullptr) return 1;
  long active = 0, deleted = 0;
  std::vector<std::string> data = check_data(f, &active, &deleted);
  for (const std::string& p : data) std::printf("%s: %s\n", name.c_str(), p.c_str());
  dx::CheckReport rep = dxcheck(f);
  for (const std::string& p : rep.problems) std::printf("%s.i: %s\n", name.c_str(), p.c_str());
  size_t problems = data.size() + rep.problems.size();
  std::printf("%s: %ld active and %ld deleted records", name.c_str(), active, deleted);
  if (dhasindex(f))
    std::printf("; %zu indexes, %lld blocks (%lld free, %lld unused)", rep.entries.size(),
                static_cast<long long>(rep.blocks), static_cast<long long>(rep.free_blocks),
                static_cast<long long>(rep.unreached));
  if (problems == 0)
    std::printf(": no damage detected\n");
  else
    std::printf(": %zu problem%s\n", problems, problems == 1 ? "" : "s");
  return problems == 0 ? 0 : 1;
}

}  // namespace zdb
