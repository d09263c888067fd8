// dxloc: first entry not less than the given one in the current index; sets
// the cursor. Returns its record number, or -1 (none, or an error pending).
//
// The last search is kept with the file: what it was asked, what it
// answered, the cursor it set and the first and last entries of the leaf
// it ended in. While the index cache holds the same bytes, as its
// generation tells, the tree is as that walk saw it, so
// - the same search again (the same index, the same entry bytes) gives
//   the kept answer and cursor without a walk;
// - a search for an entry that lies after the first entry of that leaf
//   and not after its last has its answer in that leaf (the entries of a
//   leaf are all the entries of the tree between its first and its last),
//   which is searched alone.
// A report that looks up one key for several records in a row, or keys in
// rising order, asks just that.
#include <cstring>

#include "dx/dx.h"
#include "dx/dxcache.h"
#include "dx/dxtree.h"
#include "dx/dxview.h"

namespace {

// The kept entries, each esize bytes: the one asked for, the one at the
// cursor set, the first and the last of the leaf the walk ended in.
enum Kept { kAsked = 0, kAtCursor = 1, kLeafFirst = 2, kLeafLast = 3, kKeptEntries = 4 };

uint8_t* kept(FileControlBlock* f, size_t esize, Kept which) { return f->locate_entries.data() + which * esize; }

// Whether the kept search was made on this index as the cache holds it now.
bool still_valid(const FileControlBlock* f, const dx::Tree& t, uint64_t generation) {
  return f->locate_generation == generation && f->locate_handle == t.fd && f->locate_index == t.index &&
         f->locate_esize == t.esize && f->locate_capacity == t.m &&
         f->locate_entries.size() == kKeptEntries * static_cast<size_t>(t.esize);
}

void set_cursor(const dx::Tree& t, int32_t block, int pos, const uint8_t* entry) {
  *t.cur.block = block;
  *t.cur.pos = static_cast<int16_t>(pos);
  std::memcpy(dx::Node{t.cur.node, t.m, t.esize}.entry(pos), entry, static_cast<size_t>(t.esize));
}

// Searches at random are seldom the one before or in its leaf: after this
// many walks in a row, only one search in kRetry is kept, so that the
// others pay neither for keeping nor for the comparisons with what was
// kept. A kept search that serves the next one ends the rest.
constexpr uint8_t kWalksBeforeRest = 8;
constexpr uint8_t kRetry = 16;

// The search of the kept leaf alone, for an entry between its first
// (excluded) and its last entry: the answer, or -2 when the leaf does not
// give it (then the tree is walked).
int32_t search_kept_leaf(FileControlBlock* f, const dx::Tree& t, const uint8_t* entry) {
  const size_t esize = static_cast<size_t>(t.esize);
  if (f->locate_leaf == 0 || dx::compare(t, kept(f, esize, kLeafFirst), entry, true) >= 0 ||
      dx::compare(t, entry, kept(f, esize, kLeafLast), true) > 0)
    return -2;
  const uint8_t* p = dx::peek_node(t, f->locate_leaf);  // checked, as every node is
  if (p == nullptr) return -2;
  dx::Node n{const_cast<uint8_t*>(p), t.m, t.esize};
  int r = 0;
  (void)dx::search_node(t, n, entry, &r);
  if (!n.leaf() || r < 1 || r >= n.count()) return -2;
  set_cursor(t, f->locate_leaf, r, n.entry(r));
  std::memcpy(kept(f, esize, kAtCursor), n.entry(r), esize);
  f->locate_block = f->locate_leaf;
  f->locate_position = static_cast<int16_t>(r);
  return dx::entry_recno(n.entry(r));
}

// The same search as the kept one, on the index as the cache holds it now,
// told from the file control block alone (the index current, its handle,
// entry size and node capacity as the kept search had them, and a cursor
// buffer); its answer, or -2.
int32_t same_search(FileControlBlock* f, const uint8_t* entry) {
  const size_t esize = f->entry_size;
  const int m = f->node_capacity;
  if (f->locate_generation == 0 || f->current_index != f->locate_index || f->index_handle != f->locate_handle ||
      f->current_key_parts == nullptr || esize != f->locate_esize || m != f->locate_capacity ||
      f->locate_entries.size() != kKeptEntries * esize || f->node_buffer.size() < static_cast<size_t>(dx::kBlockSize) ||
      !dx::cache_enabled() || f->locate_generation != dx::index_cache().generation() ||
      std::memcmp(kept(f, esize, kAsked), entry, esize) != 0)
    return -2;
  const int pos = f->locate_position;
  if (f->locate_block != 0 && pos >= 0 && pos < m) {
    f->cursor_block = f->locate_block;
    f->cursor_position = static_cast<int16_t>(pos);
    std::memcpy(dx::Node{f->node_buffer.data(), m, static_cast<int>(esize)}.entry(pos), kept(f, esize, kAtCursor), esize);
  }
  return f->locate_answer;
}

}  // namespace

int32_t dxloc(FileControlBlock* file, const uint8_t* entry) {
  if (const int32_t r = same_search(file, entry); r != -2) {
    file->locate_walks = 0;
    return r;
  }
  dx::Tree t;
  if (!dx::view_of(file, &t)) return -1;
  const size_t esize = static_cast<size_t>(t.esize);
  bool keep = dx::cache_enabled();
  if (keep && still_valid(file, t, dx::index_cache().generation())) {
    const int32_t r = search_kept_leaf(file, t, entry);
    if (r != -2) {
      std::memcpy(kept(file, esize, kAsked), entry, esize);
      file->locate_answer = r;
      file->locate_generation = dx::index_cache().generation();
      file->locate_walks = 0;
      return r;
    }
  }
  file->locate_generation = 0;
  if (file->locate_walks < kWalksBeforeRest)
    ++file->locate_walks;
  else if (++file->locate_rest % kRetry != 0)
    keep = false;  // resting
  bool failed = false;
  dx::Walked walked;
  const int32_t r = dx::tree_locate(t, entry, false, &failed, keep ? &walked : nullptr);
  const int pos = *t.cur.pos;
  if (!keep || failed || (walked.moved && (pos < 0 || pos >= t.m))) return r;
  // What the walk left: the entry asked for, the cursor it set, the leaf.
  file->locate_entries.resize(kKeptEntries * esize);
  std::memcpy(kept(file, esize, kAsked), entry, esize);
  file->locate_block = 0;
  file->locate_position = -1;
  if (walked.moved) {
    file->locate_block = *t.cur.block;
    file->locate_position = static_cast<int16_t>(pos);
    std::memcpy(kept(file, esize, kAtCursor), dx::Node{t.cur.node, t.m, t.esize}.entry(pos), esize);
  }
  file->locate_leaf = 0;
  if (walked.leaf != 0 && walked.leaf_node != nullptr) {
    const dx::Node n{const_cast<uint8_t*>(walked.leaf_node), t.m, t.esize};
    if (n.count() >= 2) {
      file->locate_leaf = walked.leaf;
      std::memcpy(kept(file, esize, kLeafFirst), n.entry(0), esize);
      std::memcpy(kept(file, esize, kLeafLast), n.entry(n.count() - 1), esize);
    }
  }
  file->locate_handle = t.fd;
  file->locate_index = static_cast<int16_t>(t.index);
  file->locate_esize = static_cast<uint16_t>(t.esize);
  file->locate_capacity = static_cast<uint16_t>(t.m);
  file->locate_answer = r;
  file->locate_generation = dx::index_cache().generation();
  return r;
}
