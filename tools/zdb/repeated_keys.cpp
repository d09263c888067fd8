// repeated_keys: an open-addressing table of (key hash, record) per pass;
// a pass takes the keys whose hash falls in its share.
#include "repeated_keys.h"

#include <algorithm>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"

namespace zdb {
namespace {

// FNV-1a, then shifts and a multiply that carry high bits down to the low ones, which choose the
// slot.
uint64_t key_hash(const std::string& k) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : k) h = (h ^ c) * 0x100000001B3ull;
  h ^= h >> 31;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

}  // namespace

std::string primary_key_bytes(FileControlBlock* f) {
  std::vector<uint8_t> k(f->key_buffer.size() + 1);
  int n = dkey(f, 0, k.data(), kOutOfRecord);
  return std::string(reinterpret_cast<const char*>(k.data()), static_cast<size_t>(n > 0 ? n : 0));
}

RepeatedKeys::RepeatedKeys(FileControlBlock* f, int32_t records, size_t kept, int64_t keys_a_pass)
    : f_(f), kept_(kept) {
  // Rounded up, and at least 1 each so that an empty file still gets one pass: 5,000,000 records
  // at 2,097,152 a pass take 3.
  const int64_t n = std::max<int64_t>(records, 1), per = std::max<int64_t>(keys_a_pass, 1);
  passes_ = static_cast<int>((n + per - 1) / per);
  // A power of two, since see() masks with the size less one, and roomy enough that probes soon
  // meet an empty slot.
  size_t want = 16;
  while (want < 2 * static_cast<size_t>(std::min(n, per))) want *= 2;
  slots_.resize(want);
}

void RepeatedKeys::start(int pass) {
  pass_ = pass;
  std::fill(slots_.begin(), slots_.end(), Slot{});
}

bool RepeatedKeys::same_key(int32_t earlier, int32_t r, const std::string& k) {
  bool same = dread(f_, earlier) != 0 && primary_key_bytes(f_) == k;
  if (!same) (void)derror();
  // Reading the earlier record overwrote the record buffer, so r is read back whatever the
  // outcome.
  if (dread(f_, r) == 0) (void)derror();
  return same;
}

void RepeatedKeys::see(int32_t r, const std::string& k) {
  const uint64_t h = key_hash(k);
  const auto passes = static_cast<uint64_t>(passes_);
  // Equal keys hash alike and so meet in the same pass; no repeat is missed or counted twice.
  if (static_cast<int>(h % passes) != pass_) return;
  const size_t mask = slots_.size() - 1;
  // Dividing drops the part that is the same throughout a pass; with 2 passes, h itself would
  // start only at even or only at odd slots.
  for (size_t i = static_cast<size_t>(h / passes) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.record == 0) {
      s = {h, r};
      return;
    }
    if (s.hash != h || !same_key(s.record, r, k)) continue;
    ++count;
    if (first_.size() < kept_) {
      first_.emplace_back(r, s.record);
      std::push_heap(first_.begin(), first_.end());
    } else if (kept_ > 0 && r < first_.front().first) {
      // A later pass can find earlier records: with 30 and 50 kept and room for two, 40 replaces
      // 50.
      std::pop_heap(first_.begin(), first_.end());
      first_.back() = {r, s.record};
      std::push_heap(first_.begin(), first_.end());
    }
    return;
  }
}

std::vector<std::pair<int32_t, int32_t>> RepeatedKeys::kept_in_order() {
  std::sort_heap(first_.begin(), first_.end());
  return std::move(first_);
}

}  // namespace zdb
