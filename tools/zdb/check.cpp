// check: `zdb check N` verifies data file N and its index file: a partial
// last record, status bytes, the chain of deleted records, that every
// record of a hashed file is reached by probing for its key, a missing
// index file, the structure of every index (order with ties by record
// number, fill, equal leaf depth, no block reached twice, the free list)
// and that each index holds exactly the entries of the active records.
// Each problem is one line on the standard output (the first thousand of
// them); the last line sums up with the true count. Exit status 1 when
// anything is wrong. Records that repeat a primary key are allowed by the
// format: they are noted, not counted as damage; a sound primary key index
// tells them as it is walked, otherwise a search over the records does. It
// only reads: a missing index file is not made anew.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "value_text.h"
#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"
#include "dx/dxcheck.h"
#include "dx/dxnode.h"
#include "err/derror.h"
#include "file_state.h"
#include "index_repeats.h"
#include "progress.h"
#include "repeated_keys.h"

namespace zdb {
namespace {

constexpr size_t kShown = 1000;  // lines printed of problems, and of notes

struct Findings {
  std::vector<std::string> problems;  // the first kShown
  long problem_count = 0;
  std::vector<std::string> notes;     // the first kShown
  long repeated_keys = 0;

  void problem(const std::string& s) {
    ++problem_count;
    if (problems.size() < kShown) problems.push_back(s);
  }
};

// The primary key of the record in the record buffer: its bytes, and as text.
std::string key_bytes(FileControlBlock* f) {
  std::vector<uint8_t> k(f->key_buffer.size() + 1);
  int n = dkey(f, 0, k.data(), kOutOfRecord);
  return std::string(reinterpret_cast<const char*>(k.data()), static_cast<size_t>(n));
}

// Whether probing for the key of hashed record r, as an equal-key find
// does, reaches r: from the key's home slot through the probe sequence,
// past records and deleted slots, before an unused slot or the probe limit.
std::string misplaced(FileControlBlock* f, int32_t r, const std::string& key, const std::vector<uint8_t>& status) {
  const int64_t n = f->record_count;
  int64_t slot = dhash(f->hash_function, reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size())) % n + 1;
  const int64_t home = slot;
  int64_t increment = 1;
  for (int64_t k = 0; k < f->probe_limit; ++k) {
    if (slot == r) return "";
    if (slot >= 1 && slot < static_cast<int64_t>(status.size()) && status[slot] == kStatusUnused)
      return "record " + std::to_string(r) + " is not found by probing for its key (home slot " +
             std::to_string(home) + ", unused slot " + std::to_string(slot) + " before it)";
    if (f->probe_method == kProbeQuadratic) {
      slot = (slot + increment - 1) % n + 1;
      increment += 2;
    } else {
      slot = slot % n + 1;
    }
  }
  return "record " + std::to_string(r) + " is not found by probing for its key (home slot " + std::to_string(home) +
         ", beyond the probe limit of " + std::to_string(f->probe_limit) + ")";
}

// The notes of the repeated primary keys kept: record, and the first record with its key.
void note_repeats(FileControlBlock* f, Findings& out, const std::vector<std::pair<int32_t, int32_t>>& kept) {
  for (const auto& [r, earlier] : kept) {
    if (dread(f, r) == 0) {
      (void)derror();
      continue;
    }
    out.notes.push_back("note: record " + std::to_string(r) + " repeats the primary key `" +
                        record_key_text(f, f->record_buffer.data()) + "' of record " + std::to_string(earlier));
  }
}

// One pass of the repeated-key search: every active record's primary key.
void see_primary_keys(FileControlBlock* f, int32_t count, RepeatedKeys& repeats) {
  for (int32_t r = 1; r <= count; ++r) {
    if (dread(f, r) == 0) {
      (void)derror();
      continue;
    }
    if (f->record_buffer[0] == kStatusActive) repeats.see(r, primary_key_bytes(f));
  }
}

// The status byte of record r: counts it, or reports a byte that is none
// of the three.
std::string odd_status(int32_t r, uint8_t s) {
  char b[80];
  std::snprintf(b, sizeof b, "record %ld: status byte 0x%02x is none of a, d and 0", long(r), s);
  return b;
}

void see_status(int32_t r, uint8_t s, Findings& out, long* active, long* deleted) {
  if (s == kStatusActive) {
    ++*active;
  } else if (s == kStatusDeleted) {
    ++*deleted;
  } else if (s != kStatusUnused) {
    out.problem(odd_status(r, s));
  }
}

// Records read at once: 1 MiB of them.
int32_t records_per_run(size_t length) {
  return static_cast<int32_t>(std::max<size_t>(1, (size_t(1) << 20) / std::max<size_t>(length, 1)));
}

// The status bytes of records 1 .. count, read in long runs; status, when
// not empty, gets each.
void read_statuses(FileControlBlock* f, int32_t count, Findings& out, long* active, long* deleted,
                   std::vector<uint8_t>& status, tools::Progress& progress) {
  const size_t length = f->record_length;
  const int32_t per = records_per_run(length);
  // Not cleared first: every byte used is read into it.
  const auto run_records = static_cast<size_t>(std::max<int32_t>(1, std::min(per, count)));
  const std::unique_ptr<uint8_t[]> run = std::make_unique_for_overwrite<uint8_t[]>(run_records * length);
  auto see = [&](int32_t r, uint8_t s) {
    if (!status.empty()) status[static_cast<size_t>(r)] = s;
    see_status(r, s, out, active, deleted);
  };
  for (int32_t r = 1; r <= count;) {
    progress.update(static_cast<uint64_t>(r - 1));
    const int32_t want = std::min<int32_t>(per, count - r + 1);
    const int32_t got = dreadrun(f, r, want, run.get());
    if (got < 0) {
      (void)derror();
      for (int32_t i = r; i < r + want; ++i) {
        if (dread(f, i) == 0) {
          (void)derror();
          continue;
        }
        see(i, f->record_buffer[0]);
      }
      r += want;
      continue;
    }
    for (int32_t i = 0; i < got; ++i) see(r + i, run[static_cast<size_t>(i) * length]);
    if (got < want) break;
    r += got;
  }
}

// Problems of the data file itself; counts active and deleted records.
// from_index, when given, has found the repeated primary keys already;
// read, when given, has summed up the status bytes of every record already.
void check_data(FileControlBlock* f, Findings& out, long* active, long* deleted, const std::string& label,
                IndexRepeats* from_index, const dx::RecordStatuses* read) {
  int64_t size = dx::record_cache().size(f->data_handle);
  if (f->record_length > 0 && size % f->record_length != 0)
    out.problem("the file ends in a partial record (" + std::to_string(size % f->record_length) +
                " bytes after the last whole one)");
  int32_t count = dnrec(f);
  bool reuse = (f->flags & kFlagReuse) != 0;
  bool keyed = f->highest_index >= 0 && !f->key_lists.empty() && !f->key_lists[0].empty();
  const bool hashed = f->access_method == kHashed;
  std::vector<uint8_t> status(hashed || reuse ? static_cast<size_t>(count > 0 ? count : 0) + 1 : 0, 0);
  std::vector<std::pair<int32_t, std::string>> keys;  // hashed files: record, key
  tools::Progress progress(label, "records", count > 0 ? static_cast<uint64_t>(count) : 0);
  if (keyed && hashed) {
    RepeatedKeys repeats(f, count, kShown);
    repeats.start(0);
    for (int32_t r = 1; r <= count; ++r) {
      progress.update(static_cast<uint64_t>(r - 1));
      if (dread(f, r) == 0) {
        (void)derror();
        continue;
      }
      uint8_t s = f->record_buffer[0];
      status[r] = s;
      see_status(r, s, out, active, deleted);
      if (s != kStatusActive) continue;
      std::string k = key_bytes(f);
      repeats.see(r, k);
      keys.emplace_back(r, std::move(k));
    }
    for (int pass = 1; pass < repeats.passes(); ++pass) {
      repeats.start(pass);
      see_primary_keys(f, count, repeats);
    }
    out.repeated_keys = repeats.count;
    note_repeats(f, out, repeats.kept_in_order());
  } else {
    if (read != nullptr && status.empty()) {
      // The index check has read every record already: no second pass,
      // but the same progress line as one.
      for (int32_t r = 1; r <= count; r += records_per_run(f->record_length))
        progress.update(static_cast<uint64_t>(r - 1));
      for (const auto& [r, s] : read->odd)
        if (out.problems.size() < kShown) out.problems.push_back(odd_status(r, s));
      out.problem_count += static_cast<long>(read->odd_count);
      *active += static_cast<long>(read->active);
      *deleted += static_cast<long>(read->deleted);
    } else {
      read_statuses(f, count, out, active, deleted, status, progress);
    }
    if (keyed && from_index != nullptr && from_index->entries() == *active) {
      out.repeated_keys = from_index->count();
      note_repeats(f, out, from_index->kept_in_order());
    } else if (keyed) {
      RepeatedKeys repeats(f, count, kShown);
      for (int pass = 0; pass < repeats.passes(); ++pass) {
        repeats.start(pass);
        see_primary_keys(f, count, repeats);
      }
      out.repeated_keys = repeats.count;
      note_repeats(f, out, repeats.kept_in_order());
    }
  }
  if (f->access_method == kHashed && f->record_count > 0)
    for (const auto& [r, k] : keys) {
      std::string p = misplaced(f, r, k, status);
      if (!p.empty()) out.problem(p);
    }
  if (reuse && f->access_method != kHashed && f->data_offset + 4 <= f->record_length && dread(f, 0) != 0 &&
      f->record_buffer[0] == kStatusActive) {
    std::vector<uint8_t> seen(static_cast<size_t>(count) + 1, 0);
    int32_t h = dx::get32(f->record_buffer.data() + f->data_offset);
    int32_t from = 0;
    while (h != 0) {
      std::string at = "chain of deleted records: record " + std::to_string(from) + " links to " + std::to_string(h);
      if (h < 1 || h > count) {
        out.problem(at + ", outside the file");
        break;
      }
      if (seen[h]) {
        out.problem(at + ", met before (a loop)");
        break;
      }
      seen[h] = 1;
      if (status[h] != kStatusDeleted) {
        out.problem(at + ", which is not deleted");
        break;
      }
      if (dread(f, h) == 0) break;
      from = h;
      h = dx::get32(f->record_buffer.data() + f->data_offset);
    }
  } else {
    (void)derror();
  }
}

}  // namespace

dx::CheckReport check_with_progress(FileControlBlock* f, const std::string& label,
                                    const std::function<void(int, const uint8_t*, bool)>& visit,
                                    dx::RecordStatuses* statuses) {
  tools::Progress progress(label, "entries", 0);
  return dxcheck(
      f,
      [&](int64_t done, int64_t total) {
        progress.set_total(static_cast<uint64_t>(total), true);
        progress.update(static_cast<uint64_t>(done));
      },
      visit, statuses);
}

int check_file(const std::string& name, std::string& report) {
  auto put = [&](const std::string& line) { report += line + "\n"; };
  ReadOpen file(name);
  FileControlBlock* f = file.get();
  if (f == nullptr) return 1;
  const FileState& state = file.state();
  // The indexes first: a sound primary key index tells which records
  // repeat a key, so the records need no search of their own.
  dx::CheckReport rep;
  IndexRepeats repeats(f, kShown);
  // The index check reads every record; their status bytes are counted as
  // it goes.
  dx::RecordStatuses statuses;
  statuses.keep = kShown;
  if (!state.index_missing) {
    std::function<void(int, const uint8_t*, bool)> visit;
    if (repeats.usable())
      visit = [&](int index, const uint8_t* e, bool tie) {
        if (index == 0) repeats.see(e, tie);
      };
    rep = check_with_progress(f, "check " + name + ": indexes", visit, &statuses);
  }
  const bool sound = !state.index_missing && rep.problem_count == 0 && rep.problems.empty() && repeats.usable() &&
                     repeats.regular() && dhasindex(f);
  long active = 0, deleted = 0;
  Findings data;
  check_data(f, data, &active, &deleted, "check " + name + ": records", sound ? &repeats : nullptr,
             statuses.every_record ? &statuses : nullptr);
  for (const std::string& p : data.problems) put(name + ": " + p);
  for (const std::string& p : data.notes) put(name + ": " + p);
  long problems = data.problem_count;
  if (state.index_missing) {
    put(name + ".i: the index file is missing (`zdb repair " + name + "' makes it anew)");
    ++problems;
  } else {
    for (const std::string& p : rep.problems) put(name + ".i: " + p);
    problems += static_cast<long>(std::max<int64_t>(rep.problem_count, static_cast<int64_t>(rep.problems.size())));
  }
  std::string sum = name + ": " + std::to_string(active) + " active and " + std::to_string(deleted) + " deleted records";
  if (dhasindex(f) && !state.index_missing)
    sum += "; " + std::to_string(rep.entries.size()) + (rep.entries.size() == 1 ? " index, " : " indexes, ") + std::to_string(rep.blocks) + " blocks (" +
           std::to_string(rep.free_blocks) + " free, " + std::to_string(rep.unreached) + " unused)";
  if (data.repeated_keys > 0)
    sum += "; " + std::to_string(data.repeated_keys) + (data.repeated_keys == 1 ? " record repeats" : " records repeat") +
           " a primary key (allowed)";
  if (problems == 0)
    sum += ": no damage detected";
  else
    sum += ": " + std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
           (problems > static_cast<long>(kShown) ? " (the first thousand of each kind shown)" : "");
  put(sum);
  return problems == 0 ? 0 : 1;
}

int check_command(int argc, char** argv) {
  if (argc != 2) {
    return wrong_use("check");
  }
  std::string report;
  int status = check_file(argv[1], report);
  std::fputs(report.c_str(), stdout);
  return status;
}

}  // namespace zdb
