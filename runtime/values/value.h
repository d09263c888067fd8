// value: the 12-byte typed value of the runtime (16-bit type code, 16-bit
// flag word, 8-byte payload holding a binary64 number or a text reference),
// its type codes and flag bits, and the raw payload helpers.
//
// The rest of the runtime reads Values through the coercing accessors of
// value_access.h; the raw helpers here assert the kind of payload.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

// Type codes. DO NOT CHANGE: they are stored in compiled reports and shared
// with the field type codes of dictionaries. The enumerators are reached as
// ValueType::Real and convert to the 16-bit type word without a cast.
namespace value_type_codes {
enum ValueType : int16_t {
  None = 0,
  Char = 1,
  Integer = 2,
  Real = 3,
  Date = 4,
  Money = 5,
  Boolean = 6,
  String = 7,
  Time = 8,
  LongInteger = 9,
};
}  // namespace value_type_codes
using value_type_codes::ValueType;

// Bits of a Value's flag word that the runtime tests; the other bits are
// carried over from the owning variable's flags and mean nothing here.
constexpr uint16_t kValueLiteral = 0x80;          // text from the string table
constexpr uint16_t kValueUnallocated = 0x40;      // array without element stores
constexpr uint16_t kValueOwned = 0x20;            // text (array store) belongs to the Value
constexpr uint16_t kValueArray = 0x10;            // Value of an array variable
constexpr uint16_t kValueResetAfterCopy = 0x04;   // value_copy_owned zeroes the source

#pragma pack(push, 4)
struct Value {
  int16_t type;     // a ValueType code
  uint16_t flags;
  union {
    double number;  // types 2, 3, 4, 5, 6, 8, 9; 0.0 for no value
    char* text;     // types 1 and 7; null reads as empty text
  } payload;
};
#pragma pack(pop)

static_assert(sizeof(Value) == 12, "a Value is 12 bytes");

inline bool is_text_type(int type) { return type == ValueType::Char || type == ValueType::String; }

// Raw number payload, no coercion.
inline double value_number(const Value& v) {
  assert(!is_text_type(v.type));
  return v.payload.number;
}

// Raw text payload; may be null.
inline char* value_text_ref(const Value& v) {
  assert(is_text_type(v.type));
  return v.payload.text;
}

inline void set_number(Value& v, double x) { v.payload.number = x; }

inline void set_text_ref(Value& v, const char* text) {
  v.payload.number = 0.0;  // clears the bytes a pointer does not cover
  v.payload.text = const_cast<char*>(text);
}

inline Value number_value(int16_t type, double x, uint16_t flags = 0) {
  Value v{type, flags, {}};
  v.payload.number = x;
  return v;
}

inline Value string_value(const char* text, uint16_t flags = 0) {
  Value v{ValueType::String, flags, {}};
  set_text_ref(v, text);
  return v;
}

// Printed name of a type code ("" for no value and codes outside 1 to 9).
const char* type_name(int type);

// Bytes of one stored element of the type in a record field or array store.
int value_type_size(int type);
