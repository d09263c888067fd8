// schema: the readable text form of a dictionary, as `zdb create` reads it
// and `zdb describe` prints it (docs/zdb.md describes the form), and the
// encoder that turns a dictionary into the bytes of an N.d file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dt/dt.h"

namespace zdb {

struct Schema {
  std::string file;  // the data file's path, from the `file` line ("" if none)
  Dictionary dict;   // header, fields and indexes as they will be stored
};

// Parses schema text. False with a message "line N: ..." in error.
bool parse_schema(std::string_view text, Schema& out, std::string& error);

// The schema text of a dictionary; `file` names the data file.
std::string print_schema(const Dictionary& dict, const std::string& file);

// The bytes of the dictionary file for dict.
std::vector<uint8_t> encode_dictionary(const Dictionary& dict);

// Where fields go when the schema gives no `at`: a field follows the end
// of the data so far; a sub-field follows the previous sub-field of the
// same parent, starting at the parent's offset. Both the parser and the
// printer use it, so `describe` prints `at` exactly where it is needed.
class Layout {
 public:
  // The automatic offset for the next field (sub-field or not).
  uint32_t automatic_offset(bool subfield) const { return subfield ? sub_next_ : end_; }
  // Takes note of a field placed at its final offset.
  void place(const FieldEntry& f);
  // End of the data so far.
  uint32_t end() const { return end_; }

 private:
  uint32_t end_ = 0;
  uint32_t sub_next_ = 0;
};

// Field type names used in the text form ("char", "integer", ...); nullptr
// for a code without a name.
const char* type_name(int type);

}  // namespace zdb
