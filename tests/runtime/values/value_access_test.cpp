// The typed accessors and in-place conversions: cutting to 16 and 32 bits,
// money scale, negative zero, texts that are not numbers, owned texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/values/value_helpers.h"
#include "values/scratch_text.h"
#include "values/value_access.h"
#include "values/value_heap.h"

namespace {

// Checks how a Value of one type is read as another, and how the make_ functions convert it in
// place. Operands written as plain data become Values through to_value, which applies the money
// scale in force at that moment, so the fixture sets scale 2 before each test. Reading leaves the
// stored number whole and cuts it on the way out, while a conversion replaces type and content and
// frees text the Value owned. Date and yes/no texts also depend on the country set chosen by the
// global test environment.
class ValueAccessTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(set_money_scale_factor(2));
    scratch_reset();
  }
};

TEST_F(ValueAccessTest, IntegersAreCutOnlyWhenRead) {
  struct {
    double x;
    int16_t as_int;
    int32_t as_long;
  } cases[] = {
      {70000.9, 4464, 70000},
      {-70000.9, -4464, -70000},
      {32767.99, 32767, 32767},
      {-0.99, 0, 0},
      {-0.0, 0, 0},
      {2147483647.0, -1, 2147483647},
      {2147483648.0, 0, INT32_MIN},
      {3e9, 24064, -1294967296},
      {4294967301.0, 5, 5},
      {9007199254740994.0, 2, 2},
      {-4294967296.0 * 3 - 7, -7, -7},
  };
  // The fraction is dropped first, then the low 16 or 32 bits are taken as a signed number. For
  // 3e9 the long is 3000000000 - 4294967296 = -1294967296, and the low 16 bits are 24064.
  for (const auto& c : cases) {
    Value v = to_value(R(c.x));
    EXPECT_EQ(value_as_int(v), c.as_int) << c.x;
    EXPECT_EQ(value_as_long(v), c.as_long) << c.x;
    EXPECT_EQ(value_as_date(v), c.as_long) << c.x;
    EXPECT_EQ(value_as_time(v), c.as_long) << c.x;
  }
}

TEST_F(ValueAccessTest, NotANumberAndInfinitiesReadAsZero) {
  for (double x : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300}) {
    Value v = to_value(R(x));
    // 1e300 is finite, so it skips the zero checks and is tested on its own below.
    if (std::isfinite(x)) continue;
    EXPECT_EQ(value_as_int(v), 0);
    EXPECT_EQ(value_as_long(v), 0);
  }
  Value big = to_value(R(1e300));
  int32_t cut = value_as_long(big);  // defined: 1e300 modulo 2^32
  // Casting 1e300 straight to an integer is undefined; fmod first brings it below 2^32, where each
  // cast is defined.
  EXPECT_EQ(cut, static_cast<int32_t>(static_cast<uint32_t>(
                     static_cast<int64_t>(std::fmod(1e300, 4294967296.0)))));
}

TEST_F(ValueAccessTest, MoneyScale) {
  Value m = to_value(M(12.34));
  EXPECT_DOUBLE_EQ(value_as_real(m), 1234.0);  // still scaled
  EXPECT_DOUBLE_EQ(value_as_money(m), 1234.0);
  // A plain number is scaled on reading, 3 * 100 = 300, while the money value above is already
  // scaled and must not be multiplied twice.
  EXPECT_DOUBLE_EQ(value_as_money(to_value(I(3))), 300.0);
  EXPECT_EQ(value_as_long(m), 1234);

  Value r = to_value(R(12.345));
  make_money(r);
  EXPECT_EQ(r.type, ValueType::Money);
  // No rounding to whole scaled units: 12.345 becomes 1234.5, which lets make_numeric divide back
  // to 12.345.
  EXPECT_DOUBLE_EQ(value_number(r), 1234.5);
  make_numeric(r);
  EXPECT_EQ(r.type, ValueType::Real);
  EXPECT_DOUBLE_EQ(value_number(r), 12.345);
}

TEST_F(ValueAccessTest, ScalingFactorsOutsideZeroToSix) {
  EXPECT_TRUE(set_money_scale_factor(0));
  EXPECT_DOUBLE_EQ(money_scale(), 1.0);
  EXPECT_TRUE(set_money_scale_factor(6));
  EXPECT_DOUBLE_EQ(money_scale(), 1000000.0);
  for (int k : {7, -7, -1, -6}) EXPECT_FALSE(set_money_scale_factor(k)) << k;
  // A refused factor leaves the previous scale, 10^6, in force.
  EXPECT_DOUBLE_EQ(money_scale(), 1000000.0);
}

TEST(MoneyScaleDeath, SevenStopsTheRun) {
  EXPECT_EXIT(apply_money_scale_factor(7), testing::ExitedWithCode(1),
              "^zar: Scaling factor of 7 not supported.\n$");
}

TEST(MoneyScaleDeath, NegativeFactorsStopTheRun) {
  EXPECT_EXIT(apply_money_scale_factor(-7), testing::ExitedWithCode(1),
              "^zar: Scaling factor of -7 not supported.\n$");
  // The sign matters, not just the size: 2 is accepted and -2 ends the run.
  EXPECT_EXIT(apply_money_scale_factor(-2), testing::ExitedWithCode(1),
              "^zar: Scaling factor of -2 not supported.\n$");
}

TEST_F(ValueAccessTest, TextsAreReadByTheirConversions) {
  EXPECT_EQ(value_as_long(to_value(S("70000"))), 70000);
  EXPECT_EQ(value_as_int(to_value(S("70000"))), 4464);
  // One above the largest 32-bit value. A text out of range gives 0, whereas the real 2147483648.0
  // wraps to INT32_MIN.
  EXPECT_EQ(value_as_long(to_value(S("2147483648"))), 0);  // does not fit
  EXPECT_DOUBLE_EQ(value_as_real(to_value(S("12.5"))), 12.5);
  EXPECT_DOUBLE_EQ(value_as_money(to_value(S("12.34"))), 1234.0);
  EXPECT_EQ(value_as_date(to_value(S("12/25/87"))), 68659);
  // 12 * 3600 + 30 * 60 = 45000, and the stored time is one higher.
  EXPECT_EQ(value_as_time(to_value(S("12:30"))), 45001);
  EXPECT_EQ(value_as_boolean(to_value(S("yes"))), 1);
  EXPECT_EQ(value_as_boolean(to_value(S("no"))), 0);
  // texts that are not numbers read as 0
  for (const char* t : {"abc", "", "--"}) {
    Value v = to_value(S(t));
    EXPECT_EQ(value_as_int(v), 0) << t;
    EXPECT_EQ(value_as_long(v), 0) << t;
    EXPECT_EQ(value_as_real(v), 0.0) << t;
    EXPECT_EQ(value_as_money(v), 0.0) << t;
    EXPECT_EQ(value_as_date(v), 0) << t;
    EXPECT_EQ(value_as_time(v), 0) << t;
    EXPECT_EQ(value_as_boolean(v), 0) << t;
  }
  // A String whose reference is null must read like an empty text.
  Value unset = string_value(nullptr);
  EXPECT_STREQ(value_as_text(unset), "");
  EXPECT_EQ(value_as_real(unset), 0.0);
}

TEST_F(ValueAccessTest, BooleanOfNumbers) {
  // Compared with zero before any cutting, since 0.5 cut to an integer would be false.
  EXPECT_EQ(value_as_boolean(to_value(R(0.5))), 1);
  EXPECT_EQ(value_as_boolean(to_value(R(-0.0))), 0);
  EXPECT_EQ(value_as_boolean(to_value(N())), 0);
  // NaN is not equal to zero, so it counts as true although the integer reads give 0.
  EXPECT_EQ(value_as_boolean(to_value(R(std::nan("")))), 1);
}

TEST_F(ValueAccessTest, TextOfNumbers) {
  Value s = to_value(S("abc"));
  // Compares pointers: text is handed back without a copy, so it lives only as long as the Value's
  // own text.
  EXPECT_EQ(value_as_text(s), value_text_ref(s));  // the reference itself
  EXPECT_STREQ(value_as_text(to_value(R(0.0))), "0");
  EXPECT_STREQ(value_as_text(to_value(R(-0.0))), "0");  // never "-0"
  EXPECT_STREQ(value_as_text(to_value(I(42))), "42");
  EXPECT_STREQ(value_as_text(to_value(D(42))), "42");   // a date reads as its number
  EXPECT_STREQ(value_as_text(to_value(R(-12))), "-12");
  // Stored as 1250 and written with two decimals, as the scale demands.
  EXPECT_STREQ(value_as_text(to_value(M(12.5))), "12.50");
  // the text lives in ScratchText
  EXPECT_GT(scratch_used(), 0u);
}

TEST_F(ValueAccessTest, MakeNumericOfTexts) {
  struct {
    const char* text;
    int16_t type;
    double x;
  } cases[] = {
      {"12.5", ValueType::Real, 12.5},
      {"12:30", ValueType::Time, 45001},
      {"12/25/87", ValueType::Date, 68659},
      {"abc", ValueType::Real, 0},
      {"", ValueType::Real, 0},
  };
  // The form of the text picks the resulting type: a time or date text does not become Real, and
  // text that is no number becomes Real 0.
  for (const auto& c : cases) {
    Value v = to_value(S(c.text));
    v.flags |= 0x0100;  // a carried flag bit stays
    make_numeric(v);
    EXPECT_EQ(v.type, c.type) << c.text;
    EXPECT_DOUBLE_EQ(value_number(v), c.x) << c.text;
    EXPECT_EQ(v.flags, 0x0100);
  }
  Value b = to_value(B(1));
  make_numeric(b);
  // A Boolean already counts as numeric, so its type stays.
  EXPECT_EQ(b.type, ValueType::Boolean);
}

TEST_F(ValueAccessTest, ConversionFreesOwnedText) {
  Value source = to_value(S("12.5"));
  Value* owned = value_copy_owned(source, 0);
  ASSERT_TRUE(owned->flags & kValueOwned);
  make_numeric(*owned);  // frees the heap text (the leak checker sees it)
  EXPECT_EQ(owned->type, ValueType::Real);
  // Were the flag to stay set, the release below would try to free text that is already gone.
  EXPECT_EQ(owned->flags & kValueOwned, 0);
  EXPECT_DOUBLE_EQ(value_number(*owned), 12.5);
  value_release(owned);
}

TEST_F(ValueAccessTest, OtherConversions) {
  Value d = to_value(S("12/25/87"));
  make_date(d);
  EXPECT_EQ(d.type, ValueType::Date);
  EXPECT_EQ(value_number(d), 68659);
  Value t = to_value(R(45001.7));
  make_time(t);
  EXPECT_EQ(t.type, ValueType::Time);
  // The fraction is dropped, not rounded: 45001.7 gives 45001.
  EXPECT_EQ(value_number(t), 45001);
  Value b = to_value(I(-3));
  make_boolean(b);
  EXPECT_EQ(b.type, ValueType::Boolean);
  // Any nonzero number becomes exactly 1, here from -3.
  EXPECT_EQ(value_number(b), 1);
}

}  // namespace
