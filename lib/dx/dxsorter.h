// dxsorter: the external sort of the bulk index build. Items are a sort key
// (compared as plain bytes) followed by the entry it belongs to, both of a
// fixed size per sorter. Up to a fixed memory budget the items are held and
// sorted in memory, by several threads; beyond it each full load is sorted
// and written as a run to an unnamed temporary file, and the runs are merged
// when read back, so memory stays the same whatever the number of items.
// Private to lib/dx.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dx {

class EntrySorter {
 public:
  // memory: the budget in bytes (a small floor applies); threads: at most
  // this many sort at once.
  EntrySorter(int key_size, int entry_size, size_t memory, int threads);
  ~EntrySorter();
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  // Adds one item. False with error() set when a run could not be written.
  bool add(const uint8_t* key, const uint8_t* entry);
  // Ends the adding and sorts; then next() gives the entries in key order.
  bool finish();
  // The next entry in order, valid until the next call; nullptr at the end
  // or on failure (error() then tells the system error).
  const uint8_t* next();

  int64_t count() const;   // items added
  int runs() const;        // runs written to the temporary file
  int error() const;       // errno of the failure, 0 when none

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dx
