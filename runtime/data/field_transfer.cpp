// field_transfer: loads and stores of data-file fields by their type.
#include "data/field_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "d/d.h"
#include "values/field_codec.h"
#include "values/value_access.h"

namespace {

size_t element_size(const VarSymbol& v) { return v.esize > 0 ? static_cast<size_t>(v.esize) : 0; }

size_t element_count(const VarSymbol& v) {
  if (!(v.flags & kVarArray)) return 1;
  return v.elements > 0 ? static_cast<size_t>(v.elements) : 0;
}

// Bytes of the record the field's element i may take: its Esize, cut where
// the field's length ends.
size_t element_bytes(const VarSymbol& v, size_t i) {
  const size_t length = v.length > 0 ? static_cast<size_t>(v.length) : 0;
  const size_t at = i * element_size(v);
  if (!(v.flags & kVarArray)) return element_size(v);
  return at >= length ? 0 : std::min(element_size(v), length - at);
}

// The text of one element into its place of the text area, terminated.
char* copy_text(const char* from, size_t n, char* to, size_t width) {
  std::memcpy(to, from, n);
  std::memset(to + n, 0, width + 1 - n);
  return to;
}

}  // namespace

void load_field(const VarSymbol& v, Value& slot, const char* record, char* text) {
  const char* place = record + v.offset;
  const size_t width = element_size(v);
  if (v.flags & kVarArray) {
    if (is_text_type(v.type)) {
      char** table = reinterpret_cast<char**>(value_text(slot));
      if (table == nullptr) return;
      for (size_t i = 0; i < element_count(v); ++i)
        table[i] = copy_text(place + i * width, element_bytes(v, i), text + i * (width + 1), width);
    } else {
      value_set_text(slot, place);  // the elements themselves, decoded when fetched
    }
    return;
  }
  if (is_text_type(v.type)) {
    std::memcpy(text, place, width);
    text[width] = '\0';
    value_set_text(slot, text);
    return;
  }
  value_set_number(slot, decode_field_number(v.type, static_cast<int>(width),
                                             reinterpret_cast<const unsigned char*>(place)));
}

void store_field(const VarSymbol& v, const Value& value, char* record) {
  if (v.flags & kVarArray) return;
  char* place = record + v.offset;
  const size_t width = element_size(v);
  switch (v.type) {
    case ValueType::Char:
      strbcpy(place, value_as_text(value), width);
      break;
    case ValueType::String: {
      const char* text = value_as_text(value);
      const size_t n = strnlen(text, width);
      std::memcpy(place, text, n);
      std::memset(place + n, 0, width - n);
      break;
    }
    default:
      encode_field_number(v.type, static_cast<int>(width), value, reinterpret_cast<unsigned char*>(place));
      break;
  }
}

void store_lowest_key(const VarSymbol& v, char* record) {
  const size_t width = element_size(v);
  for (size_t i = 0; i < element_count(v); ++i) {
    unsigned char* place = reinterpret_cast<unsigned char*>(record + v.offset + i * width);
    const size_t n = element_bytes(v, i);
    switch (v.type) {
      case ValueType::Char:
        // Index keys compare char bytes as signed: 0x80 sorts before every
        // other byte, the blank and the end of the text included.
        std::memset(place, 0x80, n);
        break;
      case ValueType::Integer:
      case ValueType::LongInteger:
      case ValueType::Date:
      case ValueType::Time:
      case ValueType::Boolean:
        // Signed little-endian numbers: the lowest has only the sign bit set.
        if (n > 0) {
          std::memset(place, 0, n);
          place[n - 1] = 0x80;
        }
        break;
      case ValueType::Real:
      case ValueType::Money: {
        const Value lowest = number_value(ValueType::Real, -std::numeric_limits<double>::infinity());
        encode_field_number(ValueType::Real, static_cast<int>(n), lowest, place);
        break;
      }
      default:  // strings compare as unsigned bytes: the empty text is lowest
        std::memset(place, 0, n);
        break;
    }
  }
}
