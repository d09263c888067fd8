// csv: reading and writing the comma-separated text of `zdb load` and
// `zdb dump`: fields separated by commas, a field holding a comma, a quote
// or a line end is quoted with '"', and a quote inside one is doubled.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace zdb {

// Reads one record (which may span lines inside quotes). False at the end
// of the input; sets error (and returns false) for an unterminated quote.
bool read_csv_record(std::istream& in, std::vector<std::string>& fields, std::string& error);

// The field as CSV text, quoted when it needs to be.
std::string csv_field(const std::string& text);

// Converts one text to a field value of the given type and length at out.
// False with a reason in error when the text does not read as that type.
bool text_to_field(const std::string& text, int type, int length, uint8_t* out, std::string& error);

// The text of a field value of the given type and length.
std::string field_to_text(const uint8_t* in, int type, int length);

}  // namespace zdb
