// operators: apply_operator, compare_values, wildcard matching and rounding.
//
// Operator codes are the expression code words of the evaluator: negation
// 70, + 71, - 72, * 73, / 74, remainder 75, integer division 76, power 77,
// < 80, <= 81, > 82, >= 83, = 84, != 85, and 86, or 87, not 88, round 95.
#pragma once

#include <cstdint>

#include "values/value.h"

enum OperatorCode : int16_t {
  kOpNegate = 70,
  kOpAdd = 71,
  kOpSubtract = 72,
  kOpMultiply = 73,
  kOpDivide = 74,
  kOpRemainder = 75,
  kOpIntDivide = 76,
  kOpPower = 77,
  kOpLess = 80,
  kOpLessEqual = 81,
  kOpGreater = 82,
  kOpGreaterEqual = 83,
  kOpEqual = 84,
  kOpNotEqual = 85,
  kOpAnd = 86,
  kOpOr = 87,
  kOpNot = 88,
  kOpRound = 95,
};

// True for the codes above.
bool is_operator_code(int op);

// Applies op to left and right in place; the result replaces left's type
// and payload (for a one-operand operator pass the same Value twice). The
// comparisons leave compare_values' result in left as a real. Codes that
// are not operators leave both Values unchanged. Allocates nothing.
void apply_operator(int op, Value& left, Value& right);

// Negative when a sorts before b, 0 when equal, positive after; 1 when
// either is missing. Neither Value changes.
int compare_values(const Value* a, const Value* b);

// 0 when text matches the pattern ("*" matches any run, letters compared
// without regard to case); otherwise non-zero.
int wildcard_compare(const char* text, const char* pattern);

// x rounded to a whole number, halves away from zero.
double round_half_away(double x);

