// dxcheck: checks an open file's index file: the structure of every index,
// and that each index holds exactly one entry per active record of the
// data file, with that record's key.
//
// Memory stays flat in the size of the file: the entries of each index
// and the entries the records call for are summed up as a multiset
// fingerprint (their count and two 64-bit sums of independent hashes),
// one pass over the trees and one over the records. The records are read
// in long runs past the record cache; the trees of a large file are walked
// a thread each, reading the file directly, while the records are read.
// When the fingerprints
// agree the index holds those entries; when they differ a second walk
// finds which: each entry is compared with the record it names (a bit per
// record and index marks the matched ones), then the records without a
// matched entry are listed.
#include "dx/dxcheck.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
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

// The high and low halves of a full product folded together: one step of
// the two hashes below.
inline uint64_t fold(uint64_t x, uint64_t m) {
  const unsigned __int128 p = static_cast<unsigned __int128>(x) * m;
  return static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
}

// The multiset of one index's entries, summed up: two 64-bit hashes of
// each entry's bytes, computed in one pass with independent constants.
struct Fingerprint {
  int64_t count = 0;
  uint64_t a = 0, b = 0;
  void add(const uint8_t* e, int size) {
    ++count;
    uint64_t x = 0x243F6A8885A308D3ull ^ static_cast<uint64_t>(size);
    uint64_t y = 0x13198A2E03707344ull ^ (static_cast<uint64_t>(size) << 32);
    int i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t w;
      std::memcpy(&w, e + i, 8);
      x = fold(x ^ w, 0xA0761D6478BD642Full);
      y = fold(y ^ w ^ 0x452821E638D01377ull, 0xE7037ED1A0B428DBull);
    }
    if (i < size) {
      uint64_t w = 0;
      std::memcpy(&w, e + i, static_cast<size_t>(size - i));
      w ^= static_cast<uint64_t>(size - i) << 56;
      x = fold(x ^ w, 0xA0761D6478BD642Full);
      y = fold(y ^ w ^ 0x452821E638D01377ull, 0xE7037ED1A0B428DBull);
    }
    a += fold(x ^ 0xBE5466CF34E90C6Cull, 0x8EBC6AF09C88C6E3ull);
    b += fold(y ^ 0xC0AC29B7C97C50DDull, 0x589965CC75374CC3ull);
  }
  bool operator==(const Fingerprint&) const = default;
};

// How dix builds one index's entry from a record's bytes: the record
// number, then these stretches of the record. Not usable when dix fails
// for every record of the file.
struct EntryShape {
  bool usable = false;
  int size = 0;
  std::vector<std::pair<size_t, size_t>> parts;  // offset in the record, length
};

EntryShape shape_of(FileControlBlock* file, int index) {
  EntryShape s;
  s.size = dsetix(file, index);
  if (s.size < 4 || s.size > dx::kBlockSize || file->current_key_parts == nullptr) return s;
  for (const KeyPart& p : *file->current_key_parts) {
    size_t from = static_cast<size_t>(file->data_offset) + p.offset;
    if (from + p.length > file->record_buffer.size()) return s;
    s.parts.emplace_back(from, p.length);
  }
  s.usable = true;
  return s;
}

// Sums up the entries the active records call for, reading the data file
// in long runs of records. done counts the records passed.
// statuses, when given, sums up each record's status byte, and learns
// whether every record was read whole.
void sum_wanted(FileControlBlock* file, int32_t count, const std::vector<EntryShape>& shapes,
                std::vector<Fingerprint>& wanted, const std::function<void(int32_t done)>& done,
                dx::RecordStatuses* statuses) {
  const size_t length = file->record_length;
  const int32_t per = static_cast<int32_t>(std::max<size_t>(1, (size_t(1) << 20) / std::max<size_t>(length, 1)));
  // Not cleared first: every byte used is read into it.
  const auto run_records = static_cast<size_t>(std::max<int32_t>(1, std::min(per, count)));
  const std::unique_ptr<uint8_t[]> run = std::make_unique_for_overwrite<uint8_t[]>(run_records * length);
  uint8_t entry[dx::kBlockSize];
  bool every_record = true;
  auto add = [&](int32_t r, const uint8_t* rec) {
    if (statuses != nullptr) {
      const uint8_t s = rec[0];
      if (s == kStatusActive) {
        ++statuses->active;
      } else if (s == kStatusDeleted) {
        ++statuses->deleted;
      } else if (s != kStatusUnused) {
        if (statuses->odd.size() < statuses->keep) statuses->odd.emplace_back(r, s);
        ++statuses->odd_count;
      }
    }
    if (rec[0] != kStatusActive) return;
    for (size_t k = 0; k < shapes.size(); ++k) {
      const EntryShape& s = shapes[k];
      if (!s.usable) continue;
      dx::put32(entry, r);
      size_t at = 4;
      for (const auto& [from, n] : s.parts) {
        std::memcpy(entry + at, rec + from, n);
        at += n;
      }
      wanted[k].add(entry, s.size);
    }
  };
  for (int32_t r = 1; r <= count;) {
    if (done) done(r - 1);
    const int32_t want = std::min<int32_t>(per, count - r + 1);
    const int32_t got = dreadrun(file, r, want, run.get());
    if (got < 0) {
      // The run cannot be read: its records one at a time, as far as they go.
      (void)derror();
      for (int32_t i = r; i < r + want; ++i) {
        if (dread(file, i) == 0) {
          (void)derror();
          every_record = false;
          continue;
        }
        add(i, file->record_buffer.data());
      }
      r += want;
      continue;
    }
    for (int32_t i = 0; i < got; ++i) add(r + i, run.get() + static_cast<size_t>(i) * length);
    if (got < want) {  // the rest are no whole records
      every_record = false;
      break;
    }
    r += got;
  }
  if (statuses != nullptr) statuses->every_record = every_record;
}

}  // namespace

dx::CheckReport dxcheck(FileControlBlock* file, const std::function<void(int64_t, int64_t)>& progress,
                        const std::function<void(int, const uint8_t*, bool)>& visit, dx::RecordStatuses* statuses) {
  dx::CheckReport rep;
  if (statuses != nullptr) *statuses = dx::RecordStatuses{false, 0, 0, {}, 0, statuses->keep};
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
  std::vector<EntryShape> shapes;
  for (int k = 0; k < n; ++k) shapes.push_back(shape_of(file, list[k]));
  std::vector<Fingerprint> in_index(static_cast<size_t>(n)), wanted(static_cast<size_t>(n));
  // Each record has an entry in each index: the walk counts entries, the
  // pass over the records n for each record.
  const int32_t counted = dnrec(file);
  const int64_t records = counted > 0 ? counted : 0;
  const int64_t total = 2 * records * n;
  int32_t count = dnrec(file);
  int32_t saved_record = file->current_record;
  int16_t saved_flag = file->current_flag;
  // What the walk of each tree met: its entries summed up, the previous
  // entry (for the ties), how many.
  struct Met {
    std::vector<uint8_t> previous;
    bool any = false;
    alignas(64) std::atomic<int64_t> walked{0};
  };
  std::vector<Met> met(static_cast<size_t>(n));
  auto meet = [&](int k, const uint8_t* e) {
    const dx::Tree& t = trees[static_cast<size_t>(k)];
    Met& m = met[static_cast<size_t>(k)];
    in_index[static_cast<size_t>(k)].add(e, t.esize);
    m.walked.store(m.walked.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (!visit) return;
    const bool tie = m.any && dx::compare(t, m.previous.data(), e, false) == 0;
    visit(list[k], e, tie);
    m.previous.assign(e, e + t.esize);
    m.any = true;
  };
  auto walked = [&] {
    int64_t w = 0;
    for (const Met& m : met) w += m.walked.load(std::memory_order_relaxed);
    return w;
  };
  // What walks at once met, forgotten when the trees are walked again.
  auto forget_walks = [&] {
    for (size_t k = 0; k < in_index.size(); ++k) {
      in_index[k] = Fingerprint{};
      met[k].any = false;
      met[k].walked.store(0);
    }
  };
  {
    // A large file's trees are walked while the records are read.
    dx::TreeWalks walks(file->index_handle, trees, meet);
    if (walks.started()) {
      sum_wanted(file, count, shapes, wanted, [&](int32_t done) {
        if (progress) progress(std::min(walked(), records * n) + static_cast<int64_t>(done) * n, total);
      }, statuses);
      if (!walks.finish(&rep)) {
        forget_walks();
        rep = dx::check_trees(file->index_handle, trees, meet);
      }
    } else {
      rep = dx::check_trees(file->index_handle, trees, [&](int k, const uint8_t* e) {
        meet(k, e);
        const int64_t w = walked();
        if (progress) progress(w < records * n ? w : records * n, total);
      });
      sum_wanted(file, count, shapes, wanted, [&](int32_t done) {
        if (progress) progress(records * n + static_cast<int64_t>(done) * n, total);
      }, statuses);
    }
  }
  uint8_t entry[dx::kBlockSize];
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
