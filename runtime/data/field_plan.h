// field_plan: a data file's fields in the order of its chain, with what
// loading each one from a record buffer takes worked out once at set-up:
// its places in the record and in the text area, and how a number is
// stored. Reading a record walks the plan instead of the chain.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "data/field_transfer.h"
#include "report_image.h"
#include "values/value.h"

struct Runtime;

// How a field is loaded: a text (not an array) copied into its place of the
// text area, a number by its stored form, or the general way (load_field):
// arrays and the sizes that decode as 0.
enum class FieldLoad : uint8_t { Text, Int16, Int32, Double, Single, Byte, General };

struct FieldStep {
  VarSymbol* var;
  int32_t text;    // its place in the text area, from the buffer's start
  int32_t offset;  // its place in the record
  int32_t width;   // Esize
  FieldLoad load;
};

// How the field is loaded, by its type, Esize and array flag.
FieldLoad field_load(const VarSymbol& v);

// The plan of the file's fields, in a block of the data files' own (given
// back with them). Made once the fields are laid out in the buffers.
void make_field_plan(Runtime& rt, int file);

namespace field_plan_detail {
// Little-endian stored numbers (field_codec.h).
inline uint32_t le16(const char* c) {
  const auto* p = reinterpret_cast<const unsigned char*>(c);
  return static_cast<uint32_t>(p[0] | p[1] << 8);
}
inline uint32_t le32(const char* c) {
  const auto* p = reinterpret_cast<const unsigned char*>(c);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t le64(const char* p) { return static_cast<uint64_t>(le32(p + 4)) << 32 | le32(p); }
}  // namespace field_plan_detail

// Loads the field from the buffer (its record, then its text area) into
// slot as load_field does; the slot's type and flags are set by the caller.
inline void load_planned(const FieldStep& s, Value& slot, char* buffer) {
  using namespace field_plan_detail;
  const char* place = buffer + s.offset;
  switch (s.load) {
    case FieldLoad::Text: {
      char* text = buffer + s.text;
      std::memcpy(text, place, static_cast<size_t>(s.width));
      text[s.width] = '\0';
      value_set_text(slot, text);
      return;
    }
    case FieldLoad::Int16: value_set_number(slot, static_cast<int16_t>(le16(place))); return;
    case FieldLoad::Int32: value_set_number(slot, static_cast<int32_t>(le32(place))); return;
    case FieldLoad::Double: value_set_number(slot, std::bit_cast<double>(le64(place))); return;
    case FieldLoad::Single: value_set_number(slot, std::bit_cast<float>(le32(place))); return;
    case FieldLoad::Byte: value_set_number(slot, static_cast<signed char>(*place)); return;
    case FieldLoad::General: load_field(*s.var, slot, buffer, buffer + s.text); return;
  }
}
