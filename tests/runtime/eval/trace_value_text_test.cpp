// The text the trace shows for a value of each type, in country 01.
#include <gtest/gtest.h>

#include "eval/trace_value_text.h"
#include "values/money_scale.h"
#include "values/scratch_text.h"

namespace {

// Money depends on the scale factor set first: with 2, 1234 shows as 12.34. Integers drop their
// fraction, so 70000.7 gives 70000, negative zero loses its sign, and time 34201 is 34200 seconds
// after midnight, 09:30:00.
TEST(TraceValueText, EachType) {
  ASSERT_TRUE(set_money_scale_factor(2));
  scratch_reset();
  struct {
    Value v;
    const char* text;
  } cases[] = {
      {string_value("abc"), "abc"},
      {string_value(nullptr), ""},
      {number_value(ValueType::Integer, 1234567), "1234567"},
      {number_value(ValueType::LongInteger, -42), "-42"},
      {number_value(ValueType::Integer, 70000.7), "70000"},
      {number_value(ValueType::Real, 2.5), "2.5"},
      {number_value(ValueType::Real, -0.0), "0"},
      {number_value(ValueType::Money, 1234), "12.34"},
      {number_value(ValueType::Date, 68659), "12/25/87"},
      {number_value(ValueType::Date, 0), ""},
      {number_value(ValueType::Time, 34201), "09:30:00"},
      {number_value(ValueType::Boolean, 1), "yes"},
      {number_value(ValueType::Boolean, 0), "no"},
      {number_value(ValueType::None, 0), ""},
      {number_value(12, 5), ""},
  };
  // A missing text, a zero date and the type number 12 must each give an empty string, not a null
  // pointer. The type is printed on failure to identify the case.
  for (const auto& c : cases) {
    EXPECT_STREQ(trace_value_text(c.v), c.text) << c.v.type;
  }
  scratch_reset();
}

}  // namespace
