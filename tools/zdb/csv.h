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

// The field as CSV text, quoted when it needs to be.
std::string csv_field(const std::string& text);

// The record as one CSV line, without its line end.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace zdb
