// row_spool: the converted rows of a load, kept in an unnamed file beside
// the data file instead of in memory, so that a load holds the same memory
// at any size: every row is read and converted into the spool first (a bad
// one refuses the load before anything is inserted), then read back, in
// order, to be inserted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zdb {

struct Row {
  long line;                    // where it came from in the input
  std::vector<uint8_t> buffer;  // the record buffer, laid out by the field list
};

class RowSpool {
 public:
  // Spills into an unnamed file in the directory dir (or, where the system
  // cannot make one there, the temporary directory), made when the buffer
  // first fills; gone when closed or killed.
  // buffer: the bytes of rows held before they go to the file.
  explicit RowSpool(const std::string& dir, size_t buffer = size_t(1) << 20);
  ~RowSpool();
  RowSpool(const RowSpool&) = delete;
  RowSpool& operator=(const RowSpool&) = delete;

  // Appends a row; a failure is kept and told by failed().
  void push_back(const Row& row);
  size_t size() const { return count_; }

  // Back to the first row, for reading (rows pushed after are ignored).
  bool rewind();
  // The next row; false at the end or on a failure (then failed()).
  bool next(Row* row);
  // The next row into buffer, which holds size bytes: the row must be that
  // long. False at the end or on a failure (then failed()).
  bool next(long* line, uint8_t* buffer, size_t size);
  // The length of the rows pushed (all rows of a load have one length).
  size_t row_size() const { return row_size_; }

  // Empty when all went well, else what failed ("can't ...: reason").
  const std::string& failed() const { return error_; }

 private:
  void fail(const char* what);
  bool spill();
  bool take(size_t n, const uint8_t** p);
  bool next_head(long* line, uint32_t* length);

  std::string dir_;
  int fd_ = -1;
  size_t capacity_;                   // bytes of buffer_
  std::unique_ptr<uint8_t[]> buffer_; // rows not yet in the file
  std::vector<uint8_t> read_buffer_;  // the file, read back
  size_t used_ = 0;                   // bytes of buffer_ in use
  int64_t spilled_ = 0;               // bytes in the file
  size_t count_ = 0;
  size_t row_size_ = 0;
  bool reading_ = false;
  size_t tail_ = 0;                   // bytes of buffer_ to read after the file
  bool in_tail_ = false;
  int64_t read_at_ = 0;               // the file's next byte to read
  size_t got_ = 0, at_ = 0;           // bytes held for reading, and the next
  std::string error_;
};

}  // namespace zdb
