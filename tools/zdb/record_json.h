// record_json: the fields that `zdb dump` writes, in its order, and field
// values as JSON values and back, for `zdb dump --format json` and
// `zdb load --format json`. Numbers are JSON numbers in plain decimals
// (money as exact decimals of the money unit), dates "yyyy-mm-dd", times
// "HH:MM:SS", booleans true and false, texts strings, arrays arrays; no
// date or time is null, and a stored date or time outside the calendar is
// written as its number, so every value comes back as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json.h"

struct Dictionary;
struct FileControlBlock;

namespace zdb {

struct DumpField {
  std::string name;
  int elements = 1;    // values: the element count of an array, else 1
  bool array = false;
};

// Every field but sub-fields (which only repeat part of their field).
std::vector<DumpField> dump_fields(const Dictionary& dict);

// Their names as the field list takes them: name, or name[i] per element.
std::vector<std::string> dump_names(const std::vector<DumpField>& fields);

// Makes these names, in their order, the field list of f (dblist): the
// size of the buffer it lays out, or -1 with the error recorded.
int32_t list_fields(FileControlBlock* f, const std::vector<std::string>& names);

// One value as JSON text.
std::string field_to_json(const uint8_t* in, int type, int length);

// Converts one JSON value (not an array) to a field value at out. False
// with a reason in error.
bool json_to_field(const JsonValue& v, int type, int length, uint8_t* out, std::string& error);

}  // namespace zdb
