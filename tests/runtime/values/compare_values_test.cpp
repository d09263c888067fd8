// compare_values and wildcard_compare: text order, literal patterns with
// "*", char with string, numbers, missing values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/values/value_helpers.h"
#include "values/operators.h"

namespace {

int sign(int x) { return (x > 0) - (x < 0); }

struct CompareCase {
  Operand a, b;
  int expected_sign;
};

constexpr CompareCase kCompareCases[] = {
    // literal patterns on the right, then on the left
    {S("ABC"), Lit("AB*"), 0},
    {S("abx"), Lit("AB*"), 0},
    {S("AB"), Lit("AB*"), 0},
    {S("XAB"), Lit("AB*"), 1},
    {S("ab"), Lit("*b"), 0},
    {S("AB"), Lit("*b"), 0},
    {S("abc"), Lit("*b"), -1},
    {Lit("AB*"), S("ABC"), 0},
    {Lit("*b"), S("abc"), 1},
    {S("axxbyyc"), Lit("a*b*c"), 0},
    {S("axxbyy"), Lit("a*b*c"), -1},
    {S(""), Lit("*"), 0},
    // without "*" a literal compares as bytes, case counting
    {S("ab"), Lit("AB"), 1},
    {S("ab"), Lit("ab"), 0},
    // a "*" that is not a literal is an ordinary byte
    {S("ABC"), S("AB*"), 1},
    // char with string and char with char: bytes, never wildcards
    {C("ABC"), S("ABC"), 0},
    {C("ABC"), Lit("A*"), 1},
    {C("abc"), C("abd"), -1},
    // bytes compare unsigned
    {S("\xe9"), S("z"), 1},
    {S("10"), S("9"), -1},
    {S(""), S("a"), -1},
    // numbers, whatever their types
    {I(9), R(9.5), -1},
    {R(-0.0), I(0), 0},
    {M(1), I(100), 0},  // money compares in scaled units
    {D(5), T(4), 1},
    {N(), I(0), 0},
    {S("10"), I(9), 1},  // compare_values itself reads the text as a real
};

void PrintTo(const CompareCase& c, std::ostream* os) {
  PrintTo(c.a, os);
  *os << " vs ";
  PrintTo(c.b, os);
}

class CompareValuesTest : public testing::TestWithParam<CompareCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(set_money_scale_factor(2)); }
};

TEST_P(CompareValuesTest, Order) {
  const CompareCase& c = GetParam();
  Value a = to_value(c.a), b = to_value(c.b);
  EXPECT_EQ(sign(compare_values(&a, &b)), c.expected_sign) << describe(a) << " vs " << describe(b);
  // neither Value changes
  Value a2 = to_value(c.a), b2 = to_value(c.b);
  EXPECT_EQ(0, std::memcmp(&a, &a2, sizeof a));
  EXPECT_EQ(0, std::memcmp(&b, &b2, sizeof b));
}

INSTANTIATE_TEST_SUITE_P(Table, CompareValuesTest, testing::ValuesIn(kCompareCases), case_name);

TEST(CompareValues, MissingValueSortsAfter) {
  Value a = to_value(I(1));
  EXPECT_EQ(compare_values(nullptr, &a), 1);
  EXPECT_EQ(compare_values(&a, nullptr), 1);
}

TEST(CompareValues, TextWithoutReferenceIsEmpty) {
  Value none = string_value(nullptr);
  Value empty = string_value("");
  EXPECT_EQ(compare_values(&none, &empty), 0);
}

TEST(WildcardCompare, DifferenceOfFirstMismatch) {
  EXPECT_EQ(wildcard_compare("abd", "ABC"), 'd' - 'C');
  EXPECT_EQ(wildcard_compare("ab", "abc"), -'c');
  EXPECT_EQ(wildcard_compare("XAB", "AB*"), 'X' - 'A');
  EXPECT_EQ(wildcard_compare("abc", "*b"), -'*');
  EXPECT_EQ(wildcard_compare("AbC", "aBc"), 0);
}

TEST(WildcardCompare, ManyStarsOnLongTextStayFast) {
  std::string text(2000, 'a');
  // Each "*" could be tried at every position; the matcher must not try
  // every combination.
  EXPECT_EQ(wildcard_compare(text.c_str(), "*a*a*a*a*a*a*a*a*a*a*b"), -'*');
  EXPECT_EQ(wildcard_compare(text.c_str(), "*a*a*a*a*a*a*a*a*a*a"), 0);
}

}  // namespace
