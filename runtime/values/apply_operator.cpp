// apply_operator: one operator on two Values in place, in four steps:
// convert the operands, compute on the payloads, correct the money scale,
// give the result its type.
//
// Two money amounts multiplied give the real product of the amounts, and
// their remainder the real remainder of the amounts; negating a text gives
// the negated number the text reads as; a power that is not a number
// (negative base, non-integral exponent) gives 0, like division by zero.
#include <cmath>

#include "values/money_scale.h"
#include "values/operators.h"
#include "values/value_access.h"
#include "values/value_env.h"

namespace {

// A plain number after the operand conversions: integer, long integer,
// real or no value.
bool is_number(int t) { return t == ValueType::Integer || t == ValueType::Real || t == ValueType::LongInteger || t == ValueType::None; }

// Money keeps its scaled payload here, since make_numeric would divide the scale out. multiply and
// divide therefore have to track the factor S (money_scale()) themselves.
void make_numeric_unless_money(Value& v) {
  if (v.type != ValueType::Money) make_numeric(v);
}

void scale_payload(Value& v, double factor) { value_set_number(v, value_number(v) * factor); }

// Division by zero computes on 0 / 1, so every quotient is 0.
void guard_zero_divisor(double& a, double& b) {
  // Replacing both operands also makes a remainder 0: with a = 0 and b = 1 it is 0 - 1 * 0.
  if (b == 0.0) {
    values_trace("\t\t\tDivision by zero.\n");
    a = 0.0;
    b = 1.0;
  }
}

// A money payload stays scaled, so only its sign changes: with S = 100, 2.50 is held as 250 and
// becomes -250. Integer, money and boolean keep their type; dates, times and long integers become
// real.
void negate(Value& v) {
  if (is_text_type(v.type)) {
    value_assign_number(v, ValueType::Real, -value_as_real(v));
    return;
  }
  double a = value_number(v);
  int16_t t = v.type == ValueType::Integer || v.type == ValueType::Money || v.type == ValueType::Boolean ? v.type : int16_t{ValueType::Real};
  value_assign_number(v, t, -a);
}

// Picks the result type by precedence: money first, then boolean (addition only), then the
// numeric, date and time rules. The operands are converted before their payloads are read, because
// value_number asserts that a payload is not text.
void add_or_subtract(int op, Value& left, Value& right) {
  int16_t type;
  if (left.type == ValueType::Money && right.type == ValueType::Money) {
    // Two amounts (a total growing by a field): made money, each stays as
    // it is.
    right.flags &= static_cast<uint16_t>(~kValueOwned);
    // Both payloads carry the same factor S, so their sum or difference needs no correction.
    const double a = value_number(left), b = value_number(right);
    value_assign_number(left, ValueType::Money, op == kOpAdd ? a + b : a - b);
    return;
  }
  if (left.type == ValueType::Money || right.type == ValueType::Money) {
    // make_money multiplies the plain operand by S so both sides share one scale: with S = 100,
    // 2.50 + 3 is computed as 250 + 300 = 550.
    make_money(left);
    make_money(right);
    type = ValueType::Money;
  } else if (op == kOpAdd && (left.type == ValueType::Boolean || right.type == ValueType::Boolean)) {
    // Both payloads are 0 or 1 after this, so the computed sum can be 2. Subtraction with a
    // boolean takes the branch below and ends as real.
    make_boolean(left);
    make_boolean(right);
    type = ValueType::Boolean;
  } else {
    make_numeric(left);
    make_numeric(right);
    // The types are read only after make_numeric, which can turn a text into a date, a time or a
    // real.
    int l = left.type, r = right.type;
    if (l == ValueType::Integer && r == ValueType::Integer) {
      type = ValueType::Integer;
    } else if (l == ValueType::Date && is_number(r)) {
      type = ValueType::Date;
    } else if (l == ValueType::Time && is_number(r)) {
      type = ValueType::Time;
    } else if (op == kOpAdd && is_number(l) && r == ValueType::Date) {
      type = ValueType::Date;
    } else if (op == kOpAdd && is_number(l) && r == ValueType::Time) {
      type = ValueType::Time;
    } else {
      // Reached by date minus date, number minus date, long integers and boolean subtraction,
      // among others.
      type = ValueType::Real;
    }
  }
  double a = value_number(left), b = value_number(right);
  value_assign_number(left, type, op == kOpAdd ? a + b : a - b);
}

void multiply(Value& left, Value& right) {
  // Tested before money, so a boolean factor reduces the other one to 0 or 1 as well: true times
  // an amount of 2.50 is 1, not 2.50.
  if (left.type == ValueType::Boolean || right.type == ValueType::Boolean) {
    make_boolean(left);
    make_boolean(right);
    value_assign_number(left, ValueType::Boolean, value_number(left) * value_number(right));
    return;
  }
  make_numeric_unless_money(left);
  make_numeric_unless_money(right);
  int l = left.type, r = right.type;
  double product = value_number(left) * value_number(right);
  int16_t type = ValueType::Real;
  if (l == ValueType::Integer && r == ValueType::Integer) {
    type = ValueType::Integer;
  } else if (l == ValueType::Money && r == ValueType::Money) {
    // Both payloads carry S, so the raw product carries it twice: with S = 100, 2.00 * 3.00 is 200
    // * 300 = 60000, and two divisions give the real 6.
    product = product / money_scale() / money_scale();  // amount times amount
  } else if ((l == ValueType::Money && is_number(r)) || (is_number(l) && r == ValueType::Money)) {
    // One scaled factor leaves exactly one S in the product, which is the form a money payload
    // needs: 250 * 3 = 750 is 7.50.
    type = ValueType::Money;
  }
  value_assign_number(left, type, product);
}

// Division, remainder and integer division.
void divide(int op, Value& left, Value& right) {
  // The scales must be settled before the quotient is formed, and they differ by operator: a plain
  // division can let S cancel or carry through, while the truncating operators need both operands
  // on one scale first.
  make_numeric_unless_money(left);
  make_numeric_unless_money(right);
  const bool left_money = left.type == ValueType::Money, right_money = right.type == ValueType::Money;
  const double s = money_scale();
  if (op == kOpDivide) {
    // Scaling the number lets S cancel: with S = 100, 10 / 2.50 is 1000 / 250 = 4. Money divided
    // by a number is left alone, so its quotient keeps S.
    if (right_money && !left_money) scale_payload(left, s);
  } else if (left_money != right_money) {
    // Without a common scale the truncation would cut at the wrong place: with S = 100, 10.00 by 3
    // must be 1000 / 300, truncated to 3, whereas 1000 / 3 would give 333.
    scale_payload(left_money ? right : left, s);
  }
  double a = value_number(left), b = value_number(right);
  guard_zero_divisor(a, b);
  const int r = right.type;
  double result;
  int16_t type = ValueType::Real;
  if (op == kOpDivide) {
    result = a / b;
    if (left_money && is_number(r)) type = ValueType::Money;
  } else {
    // Truncates toward zero, so a remainder takes the sign of the dividend: -7 by 2 gives -3 and
    // remainder -1.
    double t = std::trunc(a / b);
    if (op == kOpIntDivide) {
      result = t;
      // The truncated quotient is a plain count, so it is scaled again to become a money payload:
      // 3 becomes 300 when S = 100.
      if (left_money && !right_money) result *= s;
      if (left.type == ValueType::Integer && is_number(r)) {
        type = ValueType::Integer;
      } else if (left_money && is_number(r)) {
        type = ValueType::Money;
      }
    } else {
      result = a - b * t;
      // The remainder is still scaled but the result is real, so S is taken out: with S = 100, 10
      // by 3.00 leaves 1000 - 900 = 100, which becomes 1.
      if (!left_money && right_money) result /= s;
      if (left_money && right_money) {
        result /= s;  // remainder of the two amounts
      } else if (left_money && is_number(r)) {
        // Here the remainder stays scaled, as a money payload must be.
        type = ValueType::Money;
      }
    }
  }
  value_assign_number(left, type, result);
}

void power(Value& left, Value& right) {
  const bool left_money = left.type == ValueType::Money;
  if (left_money) {
    // S must leave the base first, or it would be raised to the power too: with S = 100, 3.00
    // squared goes 300, 3, 9 and back to 900 below.
    scale_payload(left, 1.0 / money_scale());
  } else {
    make_numeric(left);
  }
  make_numeric(right);
  double r = std::pow(value_number(left), value_number(right));
  // Only NaN is replaced; an infinite result, such as 0 to the power -1, passes on.
  if (std::isnan(r)) r = 0.0;
  int16_t type = ValueType::Real;
  if (left_money) {
    r *= money_scale();
    if (is_number(right.type)) type = ValueType::Money;
  }
  value_assign_number(left, type, r);
}

// Brings both operands to one type, the first of money, date, time or boolean that either has, so
// that compare_values sees like payloads. Two texts stay untouched, which keeps byte order and
// wildcard matching in effect.
void compare(Value& left, Value& right) {
  auto either = [&](int t) { return left.type == t || right.type == t; };
  if (either(ValueType::Money)) {
    make_money(left);
    make_money(right);
  } else if (either(ValueType::Date)) {
    make_date(left);
    make_date(right);
  } else if (either(ValueType::Time)) {
    make_time(left);
    make_time(right);
  } else if (either(ValueType::Boolean)) {
    make_boolean(left);
    make_boolean(right);
  } else if (!(is_text_type(left.type) && is_text_type(right.type))) {
    make_numeric(left);
    make_numeric(right);
  }
  int c = compare_values(&left, &right);
  // The operator code plays no part here: all six comparisons leave the same ordering number, and
  // its sign still has to be tested against the operator.
  value_assign_number(left, ValueType::Real, c);
}

void logical(int op, Value& left, Value& right) {
  make_numeric(left);
  // Returns before right is used, since a one-operand call may pass the same Value twice.
  if (op == kOpNot) {
    value_assign_number(left, ValueType::Real, value_number(left) == 0.0 ? 1.0 : 0.0);
    return;
  }
  make_numeric(right);
  // Both operands are already converted at this point, so neither operator short-circuits.
  bool a = value_number(left) != 0.0, b = value_number(right) != 0.0;
  bool r = op == kOpAnd ? (a && b) : (a || b);
  value_assign_number(left, ValueType::Real, r ? 1.0 : 0.0);
}

void round_value(Value& v) {
  if (is_text_type(v.type)) {
    double x = value_as_real(v);
    value_assign_number(v, ValueType::Real, round_half_away(x));
    // Bits such as kValueLiteral describe a text, and the payload is now a number.
    v.flags = 0;
    return;
  }
  // Money is rounded in its scaled form, not to a whole amount: with S = 100, 250.4 becomes 250,
  // which is 2.50.
  value_set_number(v, round_half_away(value_number(v)));
}

}  // namespace

bool is_operator_code(int op) {
  // The codes have gaps, 78 to 79 and 89 to 94, hence the separate ranges.
  return (op >= kOpNegate && op <= kOpPower) || (op >= kOpLess && op <= kOpNot) || op == kOpRound;
}

void apply_operator(int op, Value& left, Value& right) {
  switch (op) {
    case kOpNegate:
      negate(left);
      break;
    case kOpAdd:
    case kOpSubtract:
      add_or_subtract(op, left, right);
      break;
    case kOpMultiply:
      multiply(left, right);
      break;
    case kOpDivide:
    case kOpRemainder:
    case kOpIntDivide:
      divide(op, left, right);
      break;
    case kOpPower:
      power(left, right);
      break;
    case kOpLess:
    case kOpLessEqual:
    case kOpGreater:
    case kOpGreaterEqual:
    case kOpEqual:
    case kOpNotEqual:
      compare(left, right);
      break;
    case kOpAnd:
    case kOpOr:
    case kOpNot:
      logical(op, left, right);
      break;
    case kOpRound:
      round_value(left);
      break;
    default:
      break;
  }
}

