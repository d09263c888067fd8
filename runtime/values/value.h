// value: the 12-byte typed value of the runtime (16-bit type code, 16-bit
// flag word, 8-byte payload holding a binary64 number or a text reference),
// its type codes and flag bits, and the raw payload accessors.
//
// The payload is kept as bytes so that a Value stays 12 bytes without
// padding and its payload never needs 8-byte alignment; it is read and
// written only through the raw accessors below. The rest of the runtime
// reads Values through the coercing accessors of value_access.h.
#pragma once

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

struct Value {
  int16_t type;  // a ValueType code
  uint16_t flags;
  unsigned char payload[8];  // binary64 for types 2-6, 8, 9; text reference for 1 and 7
};

static_assert(sizeof(Value) == 12, "a Value is 12 bytes");
static_assert(sizeof(double) == 8 && sizeof(char*) <= 8, "payload holds a double or a pointer");

inline bool is_text_type(int type) { return type == ValueType::Char || type == ValueType::String; }

// The payload as a number (0.0 for no value).
inline double value_number(const Value& v) {
  double d;
  std::memcpy(&d, v.payload, sizeof d);
  return d;
}
inline void value_set_number(Value& v, double d) { std::memcpy(v.payload, &d, sizeof d); }

// The payload as a reference: the text of a text Value (null reads as
// empty text), or the element store of an array Value.
inline char* value_text(const Value& v) {
  char* p;
  std::memcpy(&p, v.payload, sizeof p);
  return p;
}
inline void value_set_text(Value& v, const char* text) {
  std::memset(v.payload, 0, sizeof v.payload);
  std::memcpy(v.payload, &text, sizeof text);
}

inline void value_copy_payload(Value& to, const Value& from) {
  std::memcpy(to.payload, from.payload, sizeof to.payload);
}

inline Value number_value(int16_t type, double x, uint16_t flags = 0) {
  Value v{type, flags, {}};
  value_set_number(v, x);
  return v;
}

inline Value string_value(const char* text, uint16_t flags = 0) {
  Value v{ValueType::String, flags, {}};
  value_set_text(v, text);
  return v;
}

// Printed name of a type code ("" for no value and codes outside 1 to 9).
const char* type_name(int type);

// Bytes of one stored element of the type in a record field or array store.
int value_type_size(int type);
