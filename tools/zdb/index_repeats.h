// index_repeats: finds the records of an indexed file that repeat the
// primary key of an earlier record from the walk of the primary key's
// index, which meets equal keys one after the other (in record order, as
// ties rise by record number): no table, no pass over the records.
//
// What it finds holds when the index holds exactly the entries of the
// active records and its keys compare equal only when their bytes are
// equal; it says when it met keys that compare equal with other bytes
// (a real or money key part, whose order is not total, is never taken:
// the caller looks for repeats the other way then).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct FileControlBlock;

namespace zdb {

class IndexRepeats {
 public:
  IndexRepeats(const FileControlBlock* f, size_t kept);

  // Whether the file's primary key index can tell repeats this way.
  bool usable() const { return usable_; }

  // The next entry of the primary key's index in index order; tie: its key
  // compares equal to the previous entry's.
  void see(const uint8_t* entry, bool tie);

  // Every tie met had equal bytes.
  bool regular() const { return regular_; }
  int64_t entries() const { return entries_; }
  long count() const { return count_; }

  // The repeats kept (the first `kept' in record order): the record, and
  // the first record with its key.
  std::vector<std::pair<int32_t, int32_t>> kept_in_order();

 private:
  bool usable_ = false;
  bool regular_ = true;
  size_t kept_;
  int key_length_ = 0;
  int64_t entries_ = 0;
  long count_ = 0;
  int32_t first_ = 0;            // the first record of the current run of equal keys
  std::vector<uint8_t> previous_;  // the previous entry's key
  std::vector<std::pair<int32_t, int32_t>> heap_;  // the latest record on top
};

}  // namespace zdb
