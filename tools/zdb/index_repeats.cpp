// index_repeats: runs of equal keys in the walk of index 0.
#include "index_repeats.h"

#include <algorithm>
#include <cstring>

#include "d/d.h"
#include "dx/dxnode.h"

namespace zdb {

// Collects repeated keys in one pass, with memory bounded by kept. The constructor decides whether
// equal keys can be told by their bytes; see() then takes the entries in index order, remembers
// where the current run began, and holds the lowest repeat records in a max-heap.
IndexRepeats::IndexRepeats(const FileControlBlock* f, size_t kept) : kept_(kept) {
  if (f->access_method != kIndexed || f->highest_index < 0 || f->key_lists.empty()) return;
  const std::vector<KeyPart>& parts = f->key_lists[0];
  if (parts.empty() || parts.size() > dx::kMaxParts) return;
  for (const KeyPart& p : parts) {
    if (p.type == kTypeReal || p.type == kTypeMoney) return;
    key_length_ += p.length;
  }
  previous_.resize(static_cast<size_t>(key_length_));
  usable_ = true;
}

void IndexRepeats::see(const uint8_t* entry, bool tie) {
  ++entries_;
  const int32_t r = dx::entry_recno(entry);
  const uint8_t* key = entry + 4;
  if (!tie) {
    first_ = r;
  } else if (std::memcmp(key, previous_.data(), previous_.size()) != 0) {
    regular_ = false;
  } else {
    ++count_;
    if (heap_.size() < kept_) {
      heap_.emplace_back(r, first_);
      std::push_heap(heap_.begin(), heap_.end());
    } else if (kept_ > 0 && r < heap_.front().first) {
      // With kept 2 and records 5 and 9 held, record 7 evicts 9: pop_heap moves the largest to the
      // back, where it is overwritten.
      std::pop_heap(heap_.begin(), heap_.end());
      heap_.back() = {r, first_};
      std::push_heap(heap_.begin(), heap_.end());
    }
  }
  std::memcpy(previous_.data(), key, previous_.size());
}

std::vector<std::pair<int32_t, int32_t>> IndexRepeats::kept_in_order() {
  std::sort_heap(heap_.begin(), heap_.end());
  // The heap is moved out, so call this once, after the last see().
  return std::move(heap_);
}

}  // namespace zdb
