// apply_operator over operator x operand-type pairs: result type and value,
// with the money scale at 2 (and at 0 where the scale matters).
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/values/value_helpers.h"
#include "values/operators.h"
#include "values/scratch_text.h"
#include "values/value_env.h"

namespace {

// Runs apply_operator on pairs of typed operands and compares what it leaves in the left one with
// tables. kCases checks type and number for chosen pairs; kResultTypes checks the type alone, for
// each pair of nine operand types. Separate tests cover the trace of a division by zero, powers
// without a result, the money scale and unknown codes. Since the operator overwrites its left
// operand, operands are made anew for each call. The money scale and the trace setting outlast a
// call, so a test that changes one puts it back.
struct OperatorCase {
  int op;
  Operand left, right;
  Operand expected;  // only type and x are compared (money x in units)
};

// Whole division cuts toward zero: -7 by 2 is -3. The text 12:30 is time 45001, its 45000 seconds
// plus one, and 12/25/87 is date 68659, so adding 1 gives 68660. A comparison leaves -1, 0 or 1
// whichever operator asked, so a kOpLess that holds leaves -1 and a kOpEqual that holds leaves 0.
// Two rounding rows rule out adding 0.5 and cutting: 0.49999999999999994 would become 1, and
// 4503599627370497 would move to the next even number.
constexpr OperatorCase kCases[] = {
    // + - * / on integers and reals
    {kOpAdd, I(7), I(5), I(12)},
    {kOpSubtract, I(7), I(5), I(2)},
    {kOpMultiply, I(7), I(5), I(35)},
    {kOpDivide, I(7), I(2), R(3.5)},
    {kOpIntDivide, I(7), I(2), I(3)},
    {kOpIntDivide, I(-7), I(2), I(-3)},
    {kOpIntDivide, I(7), L(2), I(3)},
    {kOpIntDivide, I(7), R(2), I(3)},
    {kOpIntDivide, R(7), I(2), R(3)},
    {kOpRemainder, I(-7), I(2), R(-1)},
    {kOpRemainder, R(7.5), I(2), R(1.5)},
    {kOpAdd, I(1), R(0.5), R(1.5)},
    {kOpAdd, L(70000), L(1), R(70001)},
    {kOpAdd, I(2), N(), R(2)},
    {kOpMultiply, L(3), I(4), R(12)},
    {kOpPower, I(2), I(10), R(1024)},
    {kOpPower, R(-8), I(3), R(-512)},
    // division by zero gives 0 of the result type
    {kOpDivide, I(10), I(0), R(0)},
    {kOpIntDivide, I(10), I(0), I(0)},
    {kOpRemainder, I(10), N(), R(0)},
    {kOpDivide, M(10), I(0), M(0)},
    // money, scale 2
    {kOpAdd, M(12.34), I(1), M(13.34)},
    {kOpAdd, M(12.34), M(-0.5), M(11.84)},
    {kOpSubtract, M(1), M(2.25), M(-1.25)},
    {kOpSubtract, M(0), M(0), M(0)},
    {kOpAdd, I(1), M(12.34), M(13.34)},
    {kOpAdd, M(12.34), B(1), M(13.34)},
    {kOpSubtract, M(12.34), R(0.34), M(12)},
    {kOpMultiply, M(12.34), I(2), M(24.68)},
    {kOpMultiply, I(2), M(12.34), M(24.68)},
    {kOpMultiply, M(1), D(5), R(500)},
    {kOpDivide, M(10), I(4), M(2.5)},
    {kOpDivide, M(10), M(4), R(2.5)},
    {kOpDivide, I(3), M(1.5), R(2)},
    {kOpRemainder, M(10), I(3), M(1)},
    {kOpRemainder, I(7), M(2), R(1)},
    {kOpIntDivide, M(10), I(3), M(3)},
    {kOpIntDivide, M(10), M(3), R(3)},
    {kOpIntDivide, I(10), M(3), R(3)},
    {kOpPower, M(2), I(3), M(8)},
    {kOpPower, M(2), M(3), M(8)},
    // money x money and money remainder money: the amounts' product and remainder
    {kOpMultiply, M(2), M(3), R(6)},
    {kOpMultiply, M(1.5), M(0.5), R(0.75)},
    {kOpRemainder, M(10), M(3), R(1)},
    {kOpRemainder, M(10.5), M(4), R(2.5)},
    // dates and times
    {kOpAdd, D(1000), I(30), D(1030)},
    {kOpAdd, I(30), D(1000), D(1030)},
    {kOpAdd, D(1000), D(30), R(1030)},
    {kOpSubtract, D(1030), D(1000), R(30)},
    {kOpSubtract, D(1030), I(30), D(1000)},
    {kOpSubtract, I(5), D(1000), R(-995)},
    {kOpSubtract, T(3601), I(60), T(3541)},
    {kOpAdd, T(3601), I(60), T(3661)},
    {kOpAdd, R(60), T(3601), T(3661)},
    {kOpSubtract, T(3601), T(1), R(3600)},
    {kOpAdd, D(1), T(1), R(2)},
    // booleans
    {kOpAdd, B(1), B(1), B(2)},
    {kOpSubtract, B(1), B(1), R(0)},
    {kOpMultiply, B(1), I(3), B(1)},
    {kOpMultiply, B(1), I(0), B(0)},
    {kOpAdd, B(1), I(7), B(2)},
    // texts are read as numbers, dates or times
    {kOpAdd, S("12.5"), I(1), R(13.5)},
    {kOpAdd, S("abc"), I(1), R(1)},
    {kOpAdd, S("12/25/87"), I(1), D(68660)},
    {kOpAdd, S("12:30"), I(0), T(45001)},
    {kOpMultiply, S("3"), M(1.5), M(4.5)},
    {kOpAdd, S("2"), S("3"), R(5)},
    // negation
    {kOpNegate, I(5), I(5), I(-5)},
    {kOpNegate, D(100), D(100), R(-100)},
    {kOpNegate, M(1), M(1), M(-1)},
    {kOpNegate, B(1), B(1), B(-1)},
    {kOpNegate, L(5), L(5), R(-5)},
    {kOpNegate, N(), N(), R(0)},
    {kOpNegate, S("12.5"), S("12.5"), R(-12.5)},
    {kOpNegate, S("abc"), S("abc"), R(0)},
    // logical operators
    {kOpNot, I(5), I(5), R(0)},
    {kOpNot, S("0"), S("0"), R(1)},
    {kOpNot, N(), N(), R(1)},
    {kOpAnd, I(2), I(0), R(0)},
    {kOpAnd, I(2), R(0.5), R(1)},
    {kOpOr, I(2), I(0), R(1)},
    {kOpOr, N(), S("0"), R(0)},
    {kOpAnd, M(0.01), B(1), R(1)},
    // comparisons leave compare_values' result as a number
    {kOpGreater, S("10"), I(9), R(1)},
    {kOpLess, S("10"), S("9"), R(-1)},
    {kOpEqual, S("abc"), S("abc"), R(0)},
    {kOpEqual, M(12.5), R(12.5), R(0)},
    {kOpEqual, D(68659), S("12/25/87"), R(0)},
    {kOpEqual, T(45001), S("12:30"), R(0)},
    {kOpEqual, B(1), I(5), R(0)},
    {kOpLess, I(9), R(9.5), R(-1)},
    {kOpEqual, R(-0.0), I(0), R(0)},
    // rounding: halves away from zero; texts become reals
    {kOpRound, R(2.5), R(2.5), R(3)},
    {kOpRound, R(-2.5), R(-2.5), R(-3)},
    {kOpRound, R(2.4999), R(2.4999), R(2)},
    {kOpRound, R(0.49999999999999994), R(0.49999999999999994), R(0)},
    {kOpRound, R(4503599627370497.0), R(4503599627370497.0), R(4503599627370497.0)},
    {kOpRound, S("3.7"), S("3.7"), R(4)},
    {kOpRound, M(12.345), M(12.345), M(12.35)},
    {kOpRound, D(10), D(10), D(10)},
};

// GoogleTest finds this by the argument's type and uses it to show a case that failed; otherwise
// it would print the raw bytes of the struct.
void PrintTo(const OperatorCase& c, std::ostream* os) {
  *os << "op " << c.op << " ";
  PrintTo(c.left, os);
  *os << " ";
  PrintTo(c.right, os);
}

class ApplyOperatorTest : public testing::TestWithParam<OperatorCase> {
 protected:
  void SetUp() override {
    // Set for each case, because MoneyScaleZeroKeepsAmounts changes the same setting.
    ASSERT_TRUE(set_money_scale_factor(2));
    scratch_reset();
  }
};

TEST_P(ApplyOperatorTest, ResultTypeAndValue) {
  const OperatorCase& c = GetParam();
  Value left = to_value(c.left);
  Value right = to_value(c.right);
  // Negation, not and rounding take one operand, passed here as both arguments. The operator then
  // writes its result into the very value it also sees as the second, and the right column of the
  // table goes unused.
  Value& second = (c.op == kOpNegate || c.op == kOpNot || c.op == kOpRound) ? left : right;
  apply_operator(c.op, left, second);
  Value expected = to_value(c.expected);
  // A wrong type ends the case here, before its number is compared with that of another type.
  ASSERT_EQ(left.type, expected.type) << describe(left);
  // Decimal fractions such as 12.34 are not exact in binary, hence the small tolerance.
  EXPECT_NEAR(value_number(left), value_number(expected), 1e-9) << describe(left);
  // The result owns no storage, even where the left operand was a text, so the test has nothing to
  // release.
  EXPECT_EQ(left.flags & kValueOwned, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ApplyOperatorTest, testing::ValuesIn(kCases), case_name);

TEST(ApplyOperator, DivisionByZeroTracesOnceWhenTracing) {
  for (int op : {kOpDivide, kOpRemainder, kOpIntDivide}) {
    // Tracing is on only around the one call and off again before the checks, so the division
    // after the loop runs without it.
    values_set_settings_for_test(true, false);
    testing::internal::CaptureStderr();
    Value a = to_value(I(10)), b = to_value(I(0));
    apply_operator(op, a, b);
    std::string err = testing::internal::GetCapturedStderr();
    values_set_settings_for_test(false, false);
    // The whole output is compared, so a second message or any other trace line would fail as
    // well.
    EXPECT_EQ(err, "\t\t\tDivision by zero.\n");
    EXPECT_EQ(value_number(a), 0.0);
  }
  testing::internal::CaptureStderr();
  Value a = to_value(I(10)), b = to_value(I(0));
  apply_operator(kOpDivide, a, b);
  // The same division with tracing off writes nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// 1.0 / 3 is not a whole exponent, and a negative base with such an exponent gives NaN, not the
// cube root -2. The result is turned into a real 0.
TEST(ApplyOperator, PowerThatIsNoNumberGivesZero) {
  Value a = to_value(R(-8)), b = to_value(R(1.0 / 3));
  apply_operator(kOpPower, a, b);
  EXPECT_EQ(a.type, ValueType::Real);
  EXPECT_EQ(value_number(a), 0.0);
}

TEST(ApplyOperator, NonIntegralResultsAreNotTruncated) {
  // Integers stay binary64 numbers: 40000 * 2 is not cut to 16 bits.
  Value a = to_value(I(40000)), b = to_value(I(2));
  apply_operator(kOpMultiply, a, b);
  EXPECT_EQ(a.type, ValueType::Integer);
  // Cut to 16 bits, 80000 would come out as 14464.
  EXPECT_EQ(value_number(a), 80000.0);
}

// At scale 0 a unit is a whole amount, so nothing may be scaled up or down: 10 by 3 gives 3 and 2
// times 3 gives 6, with no factor of 100 left over from scale 2.
TEST(ApplyOperator, MoneyScaleZeroKeepsAmounts) {
  ASSERT_TRUE(set_money_scale_factor(0));
  Value a = to_value(M(10)), b = to_value(I(3));
  apply_operator(kOpIntDivide, a, b);
  EXPECT_EQ(a.type, ValueType::Money);
  EXPECT_EQ(value_number(a), 3.0);
  Value c = to_value(M(2)), d = to_value(M(3));
  apply_operator(kOpMultiply, c, d);
  EXPECT_EQ(value_number(c), 6.0);
  // Puts back the scale that the other tests work with.
  ASSERT_TRUE(set_money_scale_factor(2));
}

// 89 is no operator code, so the left operand has to keep both its type and its number.
TEST(ApplyOperator, UnknownCodeChangesNothing) {
  Value a = to_value(I(7)), b = to_value(I(5));
  apply_operator(89, a, b);
  EXPECT_EQ(a.type, ValueType::Integer);
  EXPECT_EQ(value_number(a), 7.0);
  EXPECT_FALSE(is_operator_code(89));
  EXPECT_TRUE(is_operator_code(kOpRound));
}

}  // namespace

namespace {

// The result type of every arithmetic operator on every pair of operand
// types. Rows are the left operand's type, columns the right's, in the
// order of kTypeLetters; a text operand holds a number ("6" or "3").
constexpr char kTypeLetters[] = "nirdmbstl";  // none integer real date money boolean string time long

int16_t type_of_letter(char c) {
  switch (c) {
    case 'n': return ValueType::None;
    case 'i': return ValueType::Integer;
    case 'r': return ValueType::Real;
    case 'd': return ValueType::Date;
    case 'm': return ValueType::Money;
    case 'b': return ValueType::Boolean;
    case 's': return ValueType::String;
    case 't': return ValueType::Time;
    // The letter l ends up here, as would any letter not listed above, so a mistyped table entry
    // reads as a long integer.
    default: return ValueType::LongInteger;
  }
}

struct TypeMatrix {
  int op;
  // One string for each left type, with one letter for each right type.
  const char* rows[9];
};

// In the kOpAdd row for dates, dddrmbdrd, the fourth letter says that date plus date is a plain
// real, while the second says that date plus integer stays a date. Order matters: money divided by
// an integer is money, but an integer divided by money is a real. Whole division gives an integer
// only for an integer on the left, and there not with a date, money, boolean or time on the right.
constexpr TypeMatrix kResultTypes[] = {
    {kOpAdd, {"rrrdmbrtr", "rirdmbrtr", "rrrdmbrtr", "dddrmbdrd", "mmmmmmmmm", "bbbbmbbbb", "rrrdmbrtr",
              "tttrmbtrt", "rrrdmbrtr"}},
    {kOpSubtract, {"rrrrmrrrr", "rirrmrrrr", "rrrrmrrrr", "dddrmrdrd", "mmmmmmmmm", "rrrrmrrrr", "rrrrmrrrr",
                   "tttrmrtrt", "rrrrmrrrr"}},
    {kOpMultiply, {"rrrrmbrrr", "rirrmbrrr", "rrrrmbrrr", "rrrrrbrrr", "mmmrrbmrm", "bbbbbbbbb", "rrrrmbrrr",
                   "rrrrrbrrr", "rrrrmbrrr"}},
    {kOpDivide, {"rrrrrrrrr", "rrrrrrrrr", "rrrrrrrrr", "rrrrrrrrr", "mmmrrrmrm", "rrrrrrrrr", "rrrrrrrrr",
                 "rrrrrrrrr", "rrrrrrrrr"}},
    {kOpRemainder, {"rrrrrrrrr", "rrrrrrrrr", "rrrrrrrrr", "rrrrrrrrr", "mmmrrrmrm", "rrrrrrrrr", "rrrrrrrrr",
                    "rrrrrrrrr", "rrrrrrrrr"}},
    {kOpIntDivide, {"rrrrrrrrr", "iiirrriri", "rrrrrrrrr", "rrrrrrrrr", "mmmrrrmrm", "rrrrrrrrr", "rrrrrrrrr",
                    "rrrrrrrrr", "rrrrrrrrr"}},
    {kOpPower, {"rrrrrrrrr", "rrrrrrrrr", "rrrrrrrrr", "rrrrrrrrr", "mmmrmrmrm", "rrrrrrrrr", "rrrrrrrrr",
                "rrrrrrrrr", "rrrrrrrrr"}},
};

TEST(ApplyOperatorTypes, EveryPairOfOperandTypes) {
  ASSERT_TRUE(set_money_scale_factor(2));
  for (const TypeMatrix& m : kResultTypes) {
    for (int l = 0; l < 9; ++l) {
      for (int r = 0; r < 9; ++r) {
        const int16_t lt = type_of_letter(kTypeLetters[l]), rt = type_of_letter(kTypeLetters[r]);
        // 6 and 3 keep every division away from zero. As texts they have neither slash nor colon,
        // so they are read as numbers and not as a date or time.
        Value left = lt == ValueType::String ? string_value("6") : number_value(lt, 6);
        Value right = rt == ValueType::String ? string_value("3") : number_value(rt, 3);
        apply_operator(m.op, left, right);
        // Only the type is compared. A mismatch does not stop the loops, so one run names each
        // wrong pair among the 567, seven operators with 81 pairs each.
        EXPECT_EQ(left.type, type_of_letter(m.rows[l][r]))
            << "op " << m.op << ": " << kTypeLetters[l] << " with " << kTypeLetters[r];
      }
    }
  }
}

}  // namespace
