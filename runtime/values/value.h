// value: the 12-byte typed value of the runtime (type code, flag word and an
// 8-byte payload holding a binary64 number or a text reference) and the type
// codes. Accessors, conversions and arithmetic live beside it in values/.
#pragma once

#include <cstdint>
#include <cstring>

// Type codes. DO NOT CHANGE: they are stored in compiled reports and shared
// with the field type codes of dictionaries.
enum class ValueType : int16_t {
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

// Bits of a Value's flag word that the runtime tests.
constexpr uint16_t kValueLiteral = 0x80;
constexpr uint16_t kValueUnallocated = 0x40;
constexpr uint16_t kValueOwned = 0x20;
constexpr uint16_t kValueArray = 0x10;
constexpr uint16_t kValueResetAfterCopy = 0x04;

// The payload is kept as bytes so that a Value stays 12 bytes without
// padding and its 8-byte payload never needs 8-byte alignment; it is read
// and written only through the raw accessors below.
struct Value {
  int16_t type;  // a ValueType code
  uint16_t flags;
  unsigned char payload[8];  // binary64 for types 2-6, 8, 9; text reference for 1 and 7
};

static_assert(sizeof(Value) == 12, "a Value is 12 bytes");
static_assert(sizeof(double) == 8 && sizeof(char*) <= 8, "payload holds a double or a pointer");

inline double value_number(const Value& v) {
  double d;
  std::memcpy(&d, v.payload, sizeof d);
  return d;
}
inline void value_set_number(Value& v, double d) { std::memcpy(v.payload, &d, sizeof d); }

inline char* value_text(const Value& v) {
  char* p;
  std::memcpy(&p, v.payload, sizeof p);
  return p;
}
inline void value_set_text(Value& v, char* text) {
  std::memset(v.payload, 0, sizeof v.payload);
  std::memcpy(v.payload, &text, sizeof text);
}
