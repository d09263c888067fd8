// value_access: the typed accessors that read any Value as a wanted type,
// and the in-place conversions the operators use.
//
// Numbers are cut to 16 or 32 bits only here, when read as such: the
// payload is truncated toward zero and reduced modulo 2^32 (2^16 for
// value_as_int), so any finite payload has a defined result; NaN and
// infinities read as 0. Texts that their reader rejects read as 0.
#pragma once

#include <cmath>
#include <cstdint>

#include "values/value.h"

// Truncate toward zero, then keep the low 32 (16) bits.
inline int32_t cut_to_32_bits(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
  if (!std::isfinite(x)) return 0;
  double wrapped = std::fmod(std::trunc(x), 4294967296.0);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(wrapped)));
}

inline int16_t cut_to_16_bits(double x) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(cut_to_32_bits(x))));
}

int16_t value_as_int(const Value& v);
int32_t value_as_long(const Value& v);
double value_as_real(const Value& v);     // money stays scaled
int32_t value_as_date(const Value& v);
int32_t value_as_time(const Value& v);
double value_as_money(const Value& v);    // scaled money units
int value_as_boolean(const Value& v);     // 0 or 1

// Text of a text Value itself (no copy; "" when it has none). Numbers are
// written with the country's real (money) picture into ScratchText, leading
// blanks removed; "" when the conversion fails or ScratchText is full.
const char* value_as_text(const Value& v);

// In-place conversions: the old owned text is freed, owned is cleared and
// the other flag bits stay.
void make_numeric(Value& v);
void make_money(Value& v);
void make_date(Value& v);
void make_time(Value& v);
void make_boolean(Value& v);

// Replaces type and payload of v with a number, freeing an owned text first.
void value_set_number(Value& v, int16_t type, double x);

