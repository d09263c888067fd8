// csv: reading and writing the comma-separated text of `zdb load` and
// `zdb dump`: fields separated by commas, a field holding a comma, a quote
// or a line end is quoted with '"', and a quote inside one is doubled. A
// line with nothing on it is no record; a record of one empty field is
// written `""`, so that every record, that one included, reads back.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "value_text.h"

namespace zdb {

// Reads one record (which may span lines inside quotes). False at the end
// of the input; sets error (and returns false) for an unterminated quote
// or a NUL byte. A blank line gives a record without fields. When lines is
// given, it grows by the line ends read.
bool read_csv_record(std::istream& in, std::vector<std::string>& fields, std::string& error,
                     long* lines = nullptr);

// Reads records as read_csv_record does, the same records and the same
// errors, from the stream's buffer a block at a time, into fields kept
// from one record to the next (so that a record allocates nothing once
// the fields have grown to their size). Nothing else may read the stream
// while it lives: it reads ahead.
class CsvReader {
 public:
  // block: the bytes taken from the stream at a time.
  explicit CsvReader(std::istream& in, size_t block = size_t(1) << 16) : in_(in), buffer_(block > 0 ? block : 1) {}
  // The record's fields are the first *count of fields (the rest are left
  // over from longer records). False at the end or with error set.
  bool next(std::vector<std::string>& fields, size_t* count, std::string& error, long* lines = nullptr);

 private:
  bool fill();  // false at the end of the input
  std::istream& in_;
  std::vector<char> buffer_;
  size_t at_ = 0, end_ = 0;
  bool ended_ = false;
};

// The field as CSV text, quoted when it needs to be.
std::string csv_field(const std::string& text);

// The record as one CSV line, without its line end.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace zdb
