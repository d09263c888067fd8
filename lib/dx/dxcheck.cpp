// dxcheck: checks an open file's index file: the structure of every index,
// and that each index holds exactly one entry per active record of the
// data file, with that record's key.
#include "dx/dxcheck.h"

#include <cstdio>
#include <set>
#include <string>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxsaved.h"
#include "dx/dxview.h"
#include "err/derror.h"

namespace {

std::string line(const char* f, long a, long b) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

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
  std::vector<std::set<std::string>> in_index(static_cast<size_t>(n));
  // Each record has an entry in each index: the walk counts entries, the
  // comparison after it n for each record.
  const int32_t counted = dnrec(file);
  const int64_t records = counted > 0 ? counted : 0;
  const int64_t total = 2 * records * n;
  int64_t walked = 0;
  rep = dx::check_trees(file->index_handle, trees, [&](int k, const uint8_t* e) {
    if (progress) progress(++walked < records * n ? walked : records * n, total);
    in_index[static_cast<size_t>(k)].emplace(reinterpret_cast<const char*>(e),
                                             static_cast<size_t>(trees[static_cast<size_t>(k)].esize));
  });
  // Every active record must have its entries; every entry a record.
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
      std::string e(reinterpret_cast<const char*>(entry), static_cast<size_t>(size));
      auto& s = in_index[static_cast<size_t>(k)];
      auto it = s.find(e);
      if (it == s.end()) {
        dx::add_problem(rep, line("index #%ld: active record %ld has no entry", list[k], r));
      } else {
        s.erase(it);
      }
    }
  }
  for (int k = 0; k < n; ++k)
    for (const std::string& e : in_index[static_cast<size_t>(k)])
      dx::add_problem(rep, line("index #%ld: entry for record %ld matches no active record",
                                list[k], dx::entry_recno(reinterpret_cast<const uint8_t*>(e.data()))));
  file->current_record = saved_record;
  file->current_flag = saved_flag;
  return rep;
}
