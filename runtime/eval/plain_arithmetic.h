// plain_arithmetic: the evaluator's shortcuts for the common codes, shared
// with the statements that read a simple operand without it: arithmetic on
// two plain numbers, and the slot a plain numeric variable is read from.
#pragma once

#include <cmath>
#include <cstdint>

#include "eval/value_stack.h"
#include "report_image.h"
#include "values/operators.h"
#include "values/value.h"
#include "values/value_access.h"

inline bool is_plain_number(int16_t type) {
  return type == ValueType::Real || type == ValueType::Integer || type == ValueType::LongInteger;
}

// The binary operators that make one value of the two on top of the
// stack through arithmetic_fast, or else apply_operator: the arithmetic
// ones and "and" and "or".
constexpr bool is_arithmetic_operator(int16_t code) {
  switch (code) {
    case kOpAdd:
    case kOpSubtract:
    case kOpMultiply:
    case kOpDivide:
    case kOpRemainder:
    case kOpIntDivide:
    case kOpPower:
    case kOpAnd:
    case kOpOr:
      return true;
    default:
      return false;
  }
}

// +, -, *, and / and remainder by a non-zero divisor, on two integers, long
// integers or reals, and "and" and "or" on any two numbers, with the result-type rules
// of apply_operator; false for anything else.
inline bool arithmetic_fast(int16_t code, Value& a, const Value& b) {
  if (code == kOpAnd || code == kOpOr) {
    // Logical operators read any number as it is (booleans included); only
    // texts and money need apply_operator's conversions.
    if (is_text_type(a.type) || is_text_type(b.type) || a.type == ValueType::Money || b.type == ValueType::Money)
      return false;
    const bool p = value_number(a) != 0.0, q = value_number(b) != 0.0;
    a.type = ValueType::Real;
    value_set_number(a, (code == kOpAnd ? p && q : p || q) ? 1.0 : 0.0);
    return true;
  }
  if (!is_plain_number(a.type) || !is_plain_number(b.type)) return false;
  const double x = value_number(a), y = value_number(b);
  const bool integers = a.type == ValueType::Integer && b.type == ValueType::Integer;
  double r;
  switch (code) {
    case kOpAdd: r = x + y; break;
    case kOpSubtract: r = x - y; break;
    case kOpMultiply: r = x * y; break;
    case kOpDivide:
      if (y == 0.0) return false;
      a.type = ValueType::Real;
      value_set_number(a, x / y);
      return true;
    case kOpRemainder:
      if (y == 0.0) return false;
      a.type = ValueType::Real;
      value_set_number(a, x - y * std::trunc(x / y));
      return true;
    default: return false;
  }
  a.type = integers ? int16_t{ValueType::Integer} : int16_t{ValueType::Real};
  value_set_number(a, r);
  return true;
}

// The current slot of a numeric variable that is no array and no total
// that resets, outside candidate-record mode; null for everything else,
// which push_variable handles.
inline const Value* plain_variable_slot(const VarSymbol& v) {
  const Value* slot = v.value;
  if ((v.flags & (kVarArray | kVarTotalReset)) || candidate_mode() || !slot || is_text_type(slot->type))
    return nullptr;
  return slot;
}
