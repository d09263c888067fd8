// dreadset: reads the records of a set of record numbers, given in any
// order, in the order they lie in the data file. Records near each other
// are read together, in one positioned read past the record cache
// (dreadrun), so a set spread at random over a file many times the cache
// costs a few large reads instead of one read a record.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dxcache.h"

namespace {

// Two records this close are read in one run, the bytes between them
// included: copying that many bytes costs less than one more read.
constexpr int64_t kGapBytes = 8192;
// The most bytes one run reads.
constexpr int64_t kRunBytes = 1 << 20;

// Sorts (record << 32 | place) pairs by record, keeping the places of
// equal records in their order: least significant digit first, only the
// digits the largest record needs.
void sort_by_record(std::vector<uint64_t>& keys, std::vector<uint64_t>& spare, uint32_t largest) {
  constexpr int kBits = 11;
  constexpr size_t kBuckets = size_t{1} << kBits;
  for (int shift = 32; shift < 64 && (largest >> (shift - 32)) != 0; shift += kBits) {
    size_t count[kBuckets + 1] = {};
    for (uint64_t k : keys) ++count[((k >> shift) & (kBuckets - 1)) + 1];
    for (size_t i = 1; i <= kBuckets; ++i) count[i] += count[i - 1];
    spare.resize(keys.size());
    for (uint64_t k : keys) spare[count[(k >> shift) & (kBuckets - 1)]++] = k;
    keys.swap(spare);
  }
}

}  // namespace

uint64_t dreadset(FileControlBlock* file, const int32_t* records, int32_t count, uint8_t* out, uint8_t* held) {
  if (count <= 0) return 0;
  std::memset(held, 0, static_cast<size_t>(count));
  if (dcheck(file, kNeedRead) == 0 || file->record_length == 0) return 0;
  const uint64_t stamp = dx::record_cache().changes();
  const int64_t length = file->record_length;
  try {
    static std::vector<uint64_t> keys, spare;
    static std::unique_ptr<uint8_t[]> run;  // not cleared: every byte used is read into first
    static int64_t run_records = 0;
    keys.clear();
    uint32_t largest = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (dseek(file, records[i], 0) <= 0) continue;  // refused: dget says why
      const auto r = static_cast<uint32_t>(records[i]);
      largest = std::max(largest, r);
      keys.push_back(uint64_t{r} << 32 | static_cast<uint32_t>(i));
    }
    sort_by_record(keys, spare, largest);
    const int64_t gap = std::max<int64_t>(1, kGapBytes / length);
    const int64_t most = std::max<int64_t>(1, kRunBytes / length);
    const int64_t widest = std::min<int64_t>(most, (int64_t{count} - 1) * gap + 1);
    if (run_records < widest) {
      run.reset(new uint8_t[static_cast<size_t>(widest * length)]);
      run_records = widest;
    }
    for (size_t at = 0; at < keys.size();) {
      const auto first = static_cast<int32_t>(keys[at] >> 32);
      size_t end = at + 1;
      auto last = first;
      while (end < keys.size()) {
        const auto r = static_cast<int32_t>(keys[end] >> 32);
        if (int64_t{r} - last > gap || int64_t{r} - first >= most) break;
        last = r;
        ++end;
      }
      const int32_t got = dreadrun(file, first, last - first + 1, run.get());
      for (; at < end; ++at) {
        const auto r = static_cast<int32_t>(keys[at] >> 32);
        const auto place = static_cast<uint32_t>(keys[at]);
        if (r - first >= got) continue;  // past the end, or the read failed
        std::memcpy(out + static_cast<size_t>(place) * static_cast<size_t>(length),
                    run.get() + static_cast<size_t>(r - first) * static_cast<size_t>(length),
                    static_cast<size_t>(length));
        held[place] = 1;
      }
    }
  } catch (const std::bad_alloc&) {
    std::memset(held, 0, static_cast<size_t>(count));
  }
  return stamp;
}
