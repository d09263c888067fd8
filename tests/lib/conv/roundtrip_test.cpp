// Round trips value -> text -> value over large random samples (fixed seeds,
// printed on failure), in both built-in countries.
#include "conv/conv.h"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

class RoundTripTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_EQ(conv::fcountry(GetParam()), 0); }
};

TEST_P(RoundTripTest, DatesByEveryPattern) {
  const char* patterns[] = {
      conv::fcdate(),       "dddd, mmmm d, yyyy", "m/d/yy",   "dd.mm.yyyy",
      "ddd dd mmm yyyy",    "yyyymmdd",           "d mmmm yy", "mm/dd/yy ddd",
  };
  std::string own = patterns[0];  // the accessor's area is reused below
  patterns[0] = own.c_str();
  const uint32_t seed = 1987;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> any(1, 109573);
  for (const char* p : patterns) {
    for (int i = 0; i < 20000; ++i) {
      const int32_t date = i < 400 ? (i < 200 ? i + 1 : 109574 - (i - 199)) : any(rng);
      char text[64];
      ASSERT_GT(conv::datetoa(date, p, text, 60), 0) << date << " " << p;
      int32_t back = 0;
      ASSERT_EQ(conv::atodate(text, p, &back, 4), static_cast<int>(std::strlen(text)))
          << "'" << text << "' by " << p << " seed " << seed;
      ASSERT_EQ(back, date) << "'" << text << "' by " << p << " seed " << seed;
    }
  }
}

TEST_P(RoundTripTest, EveryTimeOfTheDay) {
  std::string own = conv::fctime();
  const char* patterns[] = {own.c_str(), "HH:mm:ss", "h:mm:ss AM;h:mm:ss PM",
                            "HHmmss", "H\\h.mm.ss"};
  for (const char* p : patterns) {
    for (int32_t t = 1; t <= 86400; ++t) {
      char text[64];
      ASSERT_GT(conv::timetoa(t, p, text, 60), 0) << t << " " << p;
      int32_t back = 0;
      ASSERT_GT(conv::atotime(text, p, &back, 4), 0) << "'" << text << "' by " << p;
      ASSERT_EQ(back, t) << "'" << text << "' by " << p;
    }
  }
}

TEST_P(RoundTripTest, Integers) {
  const uint32_t seed = 42;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> small(-100000, 100000);
  const char* pictures[] = {"-#,###,###,##0", "#,###,###,##0;(#,###,###,##0);zero",
                            "###########0-"};
  for (int i = 0; i < 100000; ++i) {
    const int32_t v = i == 0 ? INT32_MIN : i == 1 ? INT32_MAX : i == 2 ? 0
                      : (i & 1) ? any(rng) : small(rng);
    ASSERT_EQ(conv::atolong(conv::longtoa(v)), v) << v << " seed " << seed;
    for (const char* p : pictures) {
      char text[64];
      ASSERT_GT(conv::longtoa(v, p, text, sizeof text), 0) << v;
      int32_t back = 0;
      ASSERT_GE(conv::atolong(text, p, &back, 4), 0) << "'" << text << "'";
      ASSERT_EQ(back, v) << "'" << text << "' by " << p << " seed " << seed;
    }
  }
}

TEST_P(RoundTripTest, MoneyInWholeUnits) {
  // The money picture holds 12 integer digits, so with scale k the largest
  // amount is 10^(12 + k) - 1 units.
  const int scale = conv::fcscale();
  const int64_t limit = static_cast<int64_t>(std::pow(10.0, 12 + scale)) - 1;
  const uint32_t seed = 7;
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int64_t> any(-limit, limit);
  std::uniform_int_distribution<int64_t> small(-100000, 100000);
  for (int i = 0; i < 100000; ++i) {
    const double v = static_cast<double>(
        i == 0 ? limit : i == 1 ? -limit : i == 2 ? 0 : (i & 1) ? any(rng) : small(rng));
    const std::string text = conv::moneytoa(v);
    ASSERT_FALSE(text.empty()) << v;
    ASSERT_EQ(conv::atomoney(text.c_str()), v) << "'" << text << "' seed " << seed;
  }
  char text[64];
  EXPECT_EQ(conv::moneytoa(static_cast<double>(limit + 1), conv::fcmoney(), text, 64, -1), -3);
}

TEST_P(RoundTripTest, RealsToFifteenDigits) {
  const uint32_t seed = 2026;
  std::mt19937_64 rng(seed);
  // Texts of a real hold at most 24 digits when read back, so the sample
  // stays between 10^-8 (8 leading zeros and 15 digits) and the 14 integer
  // positions of the country picture.
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  std::uniform_int_distribution<int> exp10(-8, 12), sign(0, 1);
  for (int i = 0; i < 100000; ++i) {
    const double v = (sign(rng) ? -1 : 1) * mant(rng) * std::pow(10.0, exp10(rng));
    // The value rounded to 15 significant digits half away from zero,
    // computed another way: cut a 60-digit expansion after 15 digits and
    // round up when the 16th is 5 or more.
    char wide[100];
    *std::to_chars(wide, wide + 99, std::fabs(v), std::chars_format::scientific, 59).ptr = 0;
    std::string d15 = std::string(1, wide[0]) + std::string(wide + 2, 14);
    int x = std::atoi(std::strchr(wide, 'e') + 1);
    if (wide[16] >= '5') {
      int k = 14;
      while (k >= 0 && d15[k] == '9') d15[k--] = '0';
      if (k >= 0) ++d15[k]; else { d15 = "1" + d15.substr(0, 14); ++x; }
    }
    const std::string want_text = (v < 0 ? "-" : "") + d15.substr(0, 1) + "." + d15.substr(1) +
                                  "e" + std::to_string(x);
    double want = 0;
    std::from_chars(want_text.data(), want_text.data() + want_text.size(), want);
    const std::string text = conv::realtoa(v);
    ASSERT_FALSE(text.empty()) << v;
    ASSERT_EQ(conv::atoreal(text.c_str()), want)
        << v << " -> '" << text << "' seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Countries, RoundTripTest, ::testing::Values("01", "39"));

// fmtnum's output read back by fscannum gives the same number, for pictures
// with floating and fixed signs, currency signs, fill characters, decimal
// rounding and sub-fields.
TEST(PictureRoundTripTest, FormattedNumbersScanBack) {
  ASSERT_EQ(conv::fcountry("01"), 0);
  const char* pictures[] = {"-###,###,##0.00", "$###,##0.00", "-$##,##0.00",
                            "*#,###,##0.00",   "###,##0.00-", "(###,##0.00)",
                            "-########0.000",  "0000000.00",  "-##,###,##0.005"};
  const uint32_t seed = 99;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> digit(0, 9), ndig(0, 1000), neg(0, 1);
  for (const char* p : pictures) {
    for (int i = 0; i < 20000; ++i) {
      // A number with up to 6 integer digits and 2 (or 3) decimals.
      const int places = std::strstr(p, ".000") ? 3 : 2;
      int positions = 0;
      for (const char* q = p; *q && *q != '.'; ++q) positions += *q == '#' || *q == '0';
      std::string digits;
      const int n = 1 + ndig(rng) % (positions + places);
      for (int k = 0; k < n; ++k) digits += static_cast<char>('0' + digit(rng));
      const int e = n - places;
      const int negative = neg(rng);
      char text[64];
      const int r = conv::fmtnum(p, text, sizeof text, digits.c_str(), e, negative, -1);
      ASSERT_GT(r, 0) << p << " " << digits << " seed " << seed;
      char out[25];
      int back_neg = -1;
      ASSERT_EQ(conv::fscannum(text, p, out, sizeof out, &back_neg, true), r)
          << "'" << text << "' by " << p << " seed " << seed;
      // Compare as numbers: strip leading zeros and the point.
      std::string got;
      for (const char* q = out; *q; ++q)
        if (*q != '.') got += *q;
      while (got.size() < digits.size()) got = "0" + got;
      std::string a = got.substr(got.find_first_not_of('0') == std::string::npos ? got.size() : got.find_first_not_of('0'));
      std::string b = digits.substr(digits.find_first_not_of('0') == std::string::npos ? digits.size() : digits.find_first_not_of('0'));
      ASSERT_EQ(a, b) << "'" << text << "' by " << p << " read " << out << " seed " << seed;
      const bool is_zero = b.empty();
      if (!is_zero && std::strchr(p, '-') != nullptr) {
        ASSERT_EQ(back_neg, negative) << "'" << text << "' by " << p;
      }
    }
  }
}

}  // namespace
