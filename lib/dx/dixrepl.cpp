// dixrepl: replaces, in every index of the index file, the entry of the
// current record as it was (old_rec) by its entry as it is to be (new_rec),
// for the indexes whose entry differs. Returns 1, or 0 with the error
// recorded; a failure part-way puts back every entry already replaced. The
// record buffer holds new_rec afterwards.
#include <cstring>
#include <vector>

#include "d/d.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "dx/dxsaved.h"
#include "err/derror.h"

namespace {

struct Pair {
  uint8_t old_e[dx::kBlockSize];
  uint8_t new_e[dx::kBlockSize];
};

// Builds both entries of index i; false on failure.
bool entries(FileControlBlock* f, int i, const uint8_t* old_rec, const uint8_t* new_rec, Pair* p,
             int* size) {
  std::memcpy(f->record_buffer.data(), old_rec, f->record_buffer.size());
  if (dix(f, i, f->current_record, p->old_e) < 0) return false;
  std::memcpy(f->record_buffer.data(), new_rec, f->record_buffer.size());
  *size = dix(f, i, f->current_record, p->new_e);
  return *size >= 0;
}

// Swaps one index's entry from `from` to `to`; 1, or 0 with the error.
int swap(FileControlBlock* f, int i, const uint8_t* from, const uint8_t* to) {
  dsetix(f, i);
  int res = dxdelete(f, from);
  if (res != 1) {
    if (res == -2) dseterr(derr::kIndexInconsistent, f->name.c_str(), i);
    return 0;
  }
  res = dxinsert(f, to);
  if (res != 1) {
    if (res == -1) dseterr(derr::kIndexInconsistent, f->name.c_str(), i);
    (void)dxinsert(f, from);
    return 0;
  }
  return 1;
}

}  // namespace

int dix_replace(FileControlBlock* file, const uint8_t* old_rec, const uint8_t* new_rec) {
  dx::SavedIndex saved(file);
  int list[dx::kMaxIndexes];
  int n = dixlist(file, list);
  std::vector<int> done;
  Pair p;
  int ok = 1;
  for (int k = 0; k < n && ok; ++k) {
    int size;
    if (!entries(file, list[k], old_rec, new_rec, &p, &size)) {
      ok = 0;
      break;
    }
    if (std::memcmp(p.old_e, p.new_e, static_cast<size_t>(size)) == 0) continue;
    if (swap(file, list[k], p.old_e, p.new_e) == 0) {
      ok = 0;
      break;
    }
    done.push_back(list[k]);
  }
  if (!ok) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      int size;
      if (entries(file, *it, old_rec, new_rec, &p, &size)) (void)swap(file, *it, p.new_e, p.old_e);
    }
  }
  std::memcpy(file->record_buffer.data(), new_rec, file->record_buffer.size());
  return ok;
}
