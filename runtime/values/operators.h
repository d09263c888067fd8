// operators: apply_operator, compare_values, wildcard matching and rounding.
//
// Operator codes are the expression code words of the evaluator: negation
// 70, + 71, - 72, * 73, / 74, remainder 75, integer division 76, power 77,
// < 80, <= 81, > 82, >= 83, = 84, != 85, and 86, or 87, not 88, round 95.
#pragma once

#include <cstdint>

#include "opcodes.h"
#include "values/value.h"

// The operator codes, taken from the expression code table.
constexpr int16_t operator_code(Code c) { return static_cast<int16_t>(c); }
constexpr int16_t kOpNegate = operator_code(Code::Negate);
constexpr int16_t kOpAdd = operator_code(Code::Add);
constexpr int16_t kOpSubtract = operator_code(Code::Subtract);
constexpr int16_t kOpMultiply = operator_code(Code::Multiply);
constexpr int16_t kOpDivide = operator_code(Code::Divide);
constexpr int16_t kOpRemainder = operator_code(Code::Remainder);
constexpr int16_t kOpIntDivide = operator_code(Code::IntDivide);
constexpr int16_t kOpPower = operator_code(Code::Power);
constexpr int16_t kOpLess = operator_code(Code::Less);
constexpr int16_t kOpLessEqual = operator_code(Code::LessEqual);
constexpr int16_t kOpGreater = operator_code(Code::Greater);
constexpr int16_t kOpGreaterEqual = operator_code(Code::GreaterEqual);
constexpr int16_t kOpEqual = operator_code(Code::Equal);
constexpr int16_t kOpNotEqual = operator_code(Code::NotEqual);
constexpr int16_t kOpAnd = operator_code(Code::And);
constexpr int16_t kOpOr = operator_code(Code::Or);
constexpr int16_t kOpNot = operator_code(Code::Not);
constexpr int16_t kOpRound = operator_code(Code::Round);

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

