// Tests of reading plain decimals: the forms plain_decimal writes, with
// the point moved right for money's scale, read to the nearest double or
// float; every other form refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "value_text.h"

namespace {

// The value field is compared only when ok is true, so refused texts carry a 0 that is never
// looked at.
struct Case {
  const char* text;
  char point;
  int shift;
  bool ok;
  double value;
};

// The shift moves the point right before rounding: "4137.26" with shift 2 reads as 413726, and
// "12" gains two zeros to give 1200. Only the given point character counts, so "1,5" is read with
// ',' and refused with '.'.
const Case kCases[] = {
    {"4137.26", '.', 2, true, 413726},     {"4137.26", '.', 0, true, 4137.26},
    {"-0.01", '.', 2, true, -1},           {"0.001", '.', 2, true, 0.1},
    {"12", '.', 2, true, 1200},            {"12.", '.', 2, true, 1200},
    {".5", '.', 0, true, 0.5},             {"-.5", '.', 0, true, -0.5},
    {"+3", '.', 0, true, 3},               {"007", '.', 0, true, 7},
    {"1,5", ',', 0, true, 1.5},            {"1,5", '.', 0, false, 0},
    {"1.5", ',', 0, false, 0},             {"1.2.3", '.', 0, false, 0},
    {"", '.', 0, false, 0},                {"-", '.', 0, false, 0},
    {".", '.', 0, false, 0},               {"1e5", '.', 0, false, 0},
    {" 1", '.', 0, false, 0},              {"1 ", '.', 0, false, 0},
    {"--1", '.', 0, false, 0},             {"0.1", '.', 0, true, 0.1},
    {"123456789012345678901234567890", '.', 2, true, 1.23456789012345678901234567890e31},
    {"0.30000000000000004", '.', 0, true, 0.30000000000000004},
    {"inf", '.', 0, true, INFINITY},       {"-inf", '.', 2, true, -INFINITY},
    {"+inf", '.', 0, true, INFINITY},      {"infinity", '.', 0, false, 0},
};

TEST(PlainDecimal, ReadsItsFormsAndRefusesTheRest) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("`") + c.text + "' point " + c.point + " shift " + std::to_string(c.shift));
    double v = 0;
    ASSERT_EQ(zdb::read_plain_decimal(c.text, c.point, c.shift, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
    float f = 0;
    ASSERT_EQ(zdb::read_plain_decimal(c.text, c.point, c.shift, &f), c.ok);
    if (c.ok) {
      // The float is checked against the table's double narrowed to float, so 0.1 is compared with
      // 0.1f.
      EXPECT_EQ(f, static_cast<float>(c.value));
    }
  }
  // These stand outside the table because a NaN is unequal to itself and would fail EXPECT_EQ. The
  // sign bit tells "-nan" from "nan".
  double v = 0;
  ASSERT_TRUE(zdb::read_plain_decimal("nan", '.', 0, &v));
  EXPECT_TRUE(std::isnan(v));
  ASSERT_TRUE(zdb::read_plain_decimal("-nan", '.', 0, &v));
  EXPECT_TRUE(std::isnan(v) && std::signbit(v));
  // A long text, beyond any buffer on the stack.
  const std::string digits(150, '7');
  // The text is 301 characters long. Shift 2 carries two sevens over the point, leaving 152 digits
  // before it and 148 after. That is far beyond a float's range, so only the double is read.
  ASSERT_TRUE(zdb::read_plain_decimal(digits + "." + digits, '.', 2, &v));
  EXPECT_EQ(v, std::stod(digits + "77." + digits.substr(2)));
}

}  // namespace
