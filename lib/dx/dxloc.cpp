// dxloc: first entry not less than the given one in the current index; sets
// the cursor. Returns its record number, or -1 (none, or an error pending).
//
// The search and its outcome are kept with the file: the same search again
// (the same index, the same entry bytes) while the index cache still holds
// the same bytes, as its generation tells, gives the kept record number and
// cursor without walking the tree; a walk over the same bytes could give
// nothing else. A report that looks up one key for several records in a
// row asks just that.
#include <cstring>

#include "dx/dx.h"
#include "dx/dxcache.h"
#include "dx/dxview.h"

namespace {

bool same_search(const FileControlBlock* f, const dx::Tree& t, const uint8_t* entry, uint64_t generation) {
  const size_t esize = static_cast<size_t>(t.esize);
  return f->locate_generation == generation && f->locate_handle == t.fd && f->locate_index == t.index &&
         f->locate_entries.size() == 2 * esize && std::memcmp(f->locate_entries.data(), entry, esize) == 0;
}

}  // namespace

int32_t dxloc(FileControlBlock* file, const uint8_t* entry) {
  dx::Tree t;
  if (!dx::view_of(file, &t)) return -1;
  const size_t esize = static_cast<size_t>(t.esize);
  const bool keep = dx::cache_enabled();
  if (keep && same_search(file, t, entry, dx::index_cache().generation())) {
    const int pos = file->locate_position;
    if (file->locate_block != 0 && pos >= 0 && pos < t.m) {
      *t.cur.block = file->locate_block;
      *t.cur.pos = static_cast<int16_t>(pos);
      std::memcpy(dx::Node{t.cur.node, t.m, t.esize}.entry(pos), file->locate_entries.data() + esize, esize);
    }
    return file->locate_answer;
  }
  file->locate_generation = 0;
  bool failed = false, moved = false;
  const int32_t r = dx::tree_locate(t, entry, false, &failed, &moved);
  const int pos = *t.cur.pos;
  if (!keep || failed || (moved && (pos < 0 || pos >= t.m))) return r;
  // What the walk left: the entry asked for, and the cursor it set.
  file->locate_entries.resize(2 * esize);
  std::memcpy(file->locate_entries.data(), entry, esize);
  file->locate_block = 0;
  file->locate_position = -1;
  if (moved) {
    file->locate_block = *t.cur.block;
    file->locate_position = static_cast<int16_t>(pos);
    std::memcpy(file->locate_entries.data() + esize, dx::Node{t.cur.node, t.m, t.esize}.entry(pos), esize);
  }
  file->locate_handle = t.fd;
  file->locate_index = static_cast<int16_t>(t.index);
  file->locate_answer = r;
  file->locate_generation = dx::index_cache().generation();
  return r;
}
