// dxcheck: checks an open file's index file: the structure of every index,
// and that each index holds exactly one entry per active record of the
// data file, with that record's key.
//
// Memory stays flat in the size of the file: the entries of each index
// and the entries the records call for are summed up as a multiset
// fingerprint (their count and two 64-bit sums of independent hashes),
// one pass over the trees and one over the records. When the fingerprints
// agree the index holds those entries; when they differ a second walk
// finds which: each entry is compared with the record it names (a bit per
// record and index marks the matched ones), then the records without a
// matched entry are listed.
#include "dx/dxcheck.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "dx/dxsaved.h"
#include "dx/dxview.h"
#include "err/derror.h"

namespace {

std::string line(const char* f, long a, long b) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

// A 64-bit hash of an entry's bytes, one of a family chosen by seed.
uint64_t mixed(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t entry_hash(const uint8_t* e, int size, uint64_t seed) {
  uint64_t h = mixed(seed ^ static_cast<uint64_t>(size));
  int i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, e + i, 8);
    h = mixed(h ^ (w + seed));
  }
  uint64_t w = 0;
  std::memcpy(&w, e + i, static_cast<size_t>(size - i));
  return mixed(h ^ (w + seed) ^ (static_cast<uint64_t>(size - i) << 56));
}

// The multiset of one index's entries, summed up.
struct Fingerprint {
  int64_t count = 0;
  uint64_t a = 0, b = 0;
  void add(const uint8_t* e, int size) {
    ++count;
    a += entry_hash(e, size, 0x243F6A8885A308D3ull);
    b += entry_hash(e, size, 0x13198A2E03707344ull);
  }
  bool operator==(const Fingerprint&) const = default;
};

}  // namespace

dx::CheckReport dxcheck(FileControlBlock* file, const std::function<void(int64_t, int64_t)>& progress) {
  dx::CheckReport rep;
  if (dcheck(file, kNeedRead) == 0) {
    dx::add_problem(rep, std::string("the file cannot be checked: ") + derrmsg());
    return rep;
  }
  int list[dx::kMaxIndexes];
  int n = dixlist(file, list);
  if (n == 0) return rep;
  dx::SavedIndex saved(file);
  std::vector<dx::Tree> trees;
  for (int k = 0; k < n; ++k) {
    dx::Tree t;
    dsetix(file, list[k]);
    if (!dx::view_of(file, &t)) {
      dx::add_problem(rep, line("index #%ld: cannot be viewed", list[k], 0));
      return rep;
    }
    trees.push_back(t);
  }
  std::vector<Fingerprint> in_index(static_cast<size_t>(n)), wanted(static_cast<size_t>(n));
  // Each record has an entry in each index: the walk counts entries, the
  // pass over the records n for each record.
  const int32_t counted = dnrec(file);
  const int64_t records = counted > 0 ? counted : 0;
  const int64_t total = 2 * records * n;
  int64_t walked = 0;
  rep = dx::check_trees(file->index_handle, trees, [&](int k, const uint8_t* e) {
    if (progress) progress(++walked < records * n ? walked : records * n, total);
    in_index[static_cast<size_t>(k)].add(e, trees[static_cast<size_t>(k)].esize);
  });
  int32_t count = dnrec(file);
  uint8_t entry[dx::kBlockSize];
  int32_t saved_record = file->current_record;
  int16_t saved_flag = file->current_flag;
  for (int32_t r = 1; r <= count; ++r) {
    if (progress) progress(records * n + static_cast<int64_t>(r - 1) * n, total);
    if (dread(file, r) == 0) {
      (void)derror();
      continue;
    }
    if (file->record_buffer[0] != kStatusActive) continue;
    for (int k = 0; k < n; ++k) {
      int size = dix(file, list[k], r, entry);
      if (size < 0) {
        (void)derror();
        continue;
      }
      wanted[static_cast<size_t>(k)].add(entry, size);
    }
  }
  if (in_index == wanted) {
    file->current_record = saved_record;
    file->current_flag = saved_flag;
    return rep;
  }
  // They differ: which entries match no active record, which active
  // records have no entry (an entry met twice is one entry, as before).
  const size_t slots = static_cast<size_t>(count > 0 ? count : 0) + 1;
  std::vector<std::vector<bool>> matched(static_cast<size_t>(n), std::vector<bool>(slots, false));
  std::vector<std::set<std::string>> unmatched(static_cast<size_t>(n));
  (void)dx::check_trees(file->index_handle, trees, [&](int k, const uint8_t* e) {
    const int esize = trees[static_cast<size_t>(k)].esize;
    const int32_t r = dx::entry_recno(e);
    bool match = r >= 1 && r <= count && dread(file, r) != 0 && file->record_buffer[0] == kStatusActive &&
                 dix(file, list[k], r, entry) == esize && std::memcmp(entry, e, static_cast<size_t>(esize)) == 0;
    if (match) {
      matched[static_cast<size_t>(k)][static_cast<size_t>(r)] = true;
    } else {
      (void)derror();
      unmatched[static_cast<size_t>(k)].emplace(reinterpret_cast<const char*>(e), static_cast<size_t>(esize));
    }
  });
  for (int32_t r = 1; r <= count; ++r) {
    if (dread(file, r) == 0) {
      (void)derror();
      continue;
    }
    if (file->record_buffer[0] != kStatusActive) continue;
    for (int k = 0; k < n; ++k) {
      if (dix(file, list[k], r, entry) < 0) {
        (void)derror();
        continue;
      }
      if (!matched[static_cast<size_t>(k)][static_cast<size_t>(r)])
        dx::add_problem(rep, line("index #%ld: active record %ld has no entry", list[k], r));
    }
  }
  for (int k = 0; k < n; ++k)
    for (const std::string& e : unmatched[static_cast<size_t>(k)])
      dx::add_problem(rep, line("index #%ld: entry for record %ld matches no active record",
                                list[k], dx::entry_recno(reinterpret_cast<const uint8_t*>(e.data()))));
  file->current_record = saved_record;
  file->current_flag = saved_flag;
  return rep;
}
