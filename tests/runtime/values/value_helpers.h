// Operands of the value tests written as plain data, turned into Values at
// run time so that money amounts (given in units) are scaled by the
// multiplier in force when the test runs.
#pragma once

#include <ostream>
#include <string>

#include "values/money_scale.h"
#include "values/value.h"

struct Operand {
  int16_t type;
  double x;             // money: the amount in units
  const char* text;     // texts
  uint16_t flags;
};

constexpr Operand I(double x) { return {ValueType::Integer, x, nullptr, 0}; }
constexpr Operand L(double x) { return {ValueType::LongInteger, x, nullptr, 0}; }
constexpr Operand R(double x) { return {ValueType::Real, x, nullptr, 0}; }
constexpr Operand D(double x) { return {ValueType::Date, x, nullptr, 0}; }
constexpr Operand T(double x) { return {ValueType::Time, x, nullptr, 0}; }
constexpr Operand B(double x) { return {ValueType::Boolean, x, nullptr, 0}; }
constexpr Operand M(double amount) { return {ValueType::Money, amount, nullptr, 0}; }
constexpr Operand N() { return {ValueType::None, 0.0, nullptr, 0}; }
constexpr Operand S(const char* t) { return {ValueType::String, 0.0, t, 0}; }
constexpr Operand Lit(const char* t) { return {ValueType::String, 0.0, t, kValueLiteral}; }
constexpr Operand C(const char* t) { return {ValueType::Char, 0.0, t, 0}; }

inline Value to_value(const Operand& o) {
  if (is_text_type(o.type)) {
    Value v = string_value(o.text, o.flags);
    v.type = o.type;
    return v;
  }
  double x = o.type == ValueType::Money ? o.x * money_scale() : o.x;
  return number_value(o.type, x, o.flags);
}

inline std::string describe(const Value& v) {
  std::string s = "{type " + std::to_string(v.type) + ", ";
  if (is_text_type(v.type)) {
    s += std::string("'") + (value_text_ref(v) ? value_text_ref(v) : "(null)") + "'";
  } else {
    s += std::to_string(value_number(v));
  }
  return s + "}";
}

// Test-case names for tables: the row number.
struct case_name_t {
  template <class Info>
  std::string operator()(const Info& info) const {
    return "row" + std::to_string(info.index);
  }
};
inline constexpr case_name_t case_name{};

inline void PrintTo(const Operand& o, std::ostream* os) {
  *os << "{type " << o.type << ", " << (o.text ? o.text : std::to_string(o.x)) << "}";
}
