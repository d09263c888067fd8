// repeated_keys: finds the records of a data file that repeat the primary
// key of an earlier record, in memory that does not grow with the file.
//
// A table holds a hash of each key and the first record with it, not the
// keys themselves; keys whose hashes meet are read back and compared byte
// for byte. The table is capped: a file with more records than keys_a_pass
// takes one pass over its records for each share of the hash values. The
// first `kept' repeats in record order are kept, all are counted.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FileControlBlock;

namespace zdb {

class RepeatedKeys {
 public:
  static constexpr int64_t kKeysAPass = int64_t(1) << 21;

  RepeatedKeys(FileControlBlock* f, int32_t records, size_t kept, int64_t keys_a_pass = kKeysAPass);
  int passes() const { return passes_; }

  // Starts the given pass (0 up to passes() - 1): the table is emptied.
  void start(int pass);

  // Record r, in the record buffer, has primary key k; the records of a
  // pass come in record order. The record buffer holds r afterwards.
  void see(int32_t r, const std::string& k);

  // The repeats kept, in record order: the record, and the first record
  // with its key. Ends the search.
  std::vector<std::pair<int32_t, int32_t>> kept_in_order();

  long count = 0;  // records repeating an earlier record's key

 private:
  struct Slot {
    uint64_t hash = 0;
    int32_t record = 0;  // 0: empty
  };
  bool same_key(int32_t earlier, int32_t r, const std::string& k);

  FileControlBlock* f_;
  size_t kept_;
  int passes_;
  int pass_ = 0;
  std::vector<Slot> slots_;
  std::vector<std::pair<int32_t, int32_t>> first_;  // a heap, the latest record on top
};

// The primary key of the record in the record buffer, as its bytes.
std::string primary_key_bytes(FileControlBlock* f);

}  // namespace zdb
