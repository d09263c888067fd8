// json: the JSON Lines of `zdb dump --format json` and `zdb load --format
// json`: one object per line whose members are field values. Only what a
// record needs is read: an object of names to values, where a value is
// null, true, false, a number, a string or an array of those. Strings are
// bytes: \u0000 to \u00ff stand for one byte each, so that text in any
// code page comes back as it was; other \u escapes (and surrogate pairs)
// are taken as UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zdb {

struct JsonValue {
  enum Kind { kNull, kTrue, kFalse, kNumber, kString, kArray };
  Kind kind = kNull;
  std::string text;              // a number's text, a string's bytes
  std::vector<JsonValue> items;  // an array's elements (no nested arrays)
};

using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

// Reads one line holding one object. False with a reason in error.
bool parse_json_object(const std::string& line, JsonObject& members, std::string& error);

// A string as JSON text, quoted: bytes that are not valid UTF-8 and control
// characters are escaped as \u00XX.
std::string json_string(const std::string& bytes);

// What a value kind is called in messages.
const char* json_kind_name(JsonValue::Kind kind);

}  // namespace zdb
