// value: the 12-byte typed value of the runtime (type code, flag word and an
// 8-byte payload holding a binary64 number or a text reference) and the type
// codes. Accessors, conversions and arithmetic live beside it in values/.
#pragma once

#include <cstdint>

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

#pragma pack(push, 4)
struct Value {
  int16_t type;     // a ValueType code
  uint16_t flags;
  union {
    double number;  // types 2, 3, 4, 5, 6, 8, 9
    char* text;     // types 1 and 7
  } payload;
};
#pragma pack(pop)

static_assert(sizeof(Value) == 12, "a Value is 12 bytes");
