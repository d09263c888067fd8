// The writers against independent computations of the same texts: money
// amounts formatted with integer arithmetic, and dates through the C
// library's strftime in the C locale (whose names are those of set 1).
#include "conv/conv.h"

#include <clocale>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// "-1,234.56" style text of an amount in hundredths, right-aligned to width.
std::string grouped(int64_t cents, int width) {
  const bool neg = cents < 0;
  // The cast comes before the negation, so the magnitude is defined for the smallest int64_t too,
  // where -cents would overflow.
  const uint64_t u = neg ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string whole = std::to_string(u / 100);
  std::string frac = std::to_string(u % 100);
  // to_string gives no leading zero: 1205 hundredths leave "5" here, which must become "05" to
  // read 12.05.
  if (frac.size() < 2) frac = "0" + frac;
  std::string g;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: "1234567" gets one
    // at i = 1 (six left) and i = 4 (three left).
    if (i > 0 && (whole.size() - i) % 3 == 0) g += ',';
    g += whole[i];
  }
  std::string s = (neg ? "-" : "") + g + "." + frac;
  // The widths are compared as int before subtracting, since the unsigned difference would wrap
  // for a text longer than width. Such a text is returned whole.
  return std::string(width > static_cast<int>(s.size()) ? width - s.size() : 0, ' ') + s;
}

TEST(OracleTest, MoneyAgainstIntegerFormatting) {
  ASSERT_EQ(conv::fcountry("01"), 0);
  const char* pic = "-###,###,###,##0.00";
  const uint32_t seed = 314;
  std::mt19937_64 rng(seed);
  // Fourteen digits fill the picture's twelve whole places and two decimals, and stay below 2^53,
  // so the cast to double is exact.
  std::uniform_int_distribution<int64_t> cents(-99999999999999, 99999999999999);
  std::uniform_int_distribution<int64_t> mills(-9999999999999, 9999999999999);
  char buf[64];
  for (int i = 0; i < 100000; ++i) {
    // Whole units of money (cents with scale 2).
    const int64_t c = cents(rng);
    ASSERT_EQ(conv::moneytoa(static_cast<double>(c), pic, buf, sizeof buf, -1), 19);
    ASSERT_EQ(std::string(buf), grouped(c, 19)) << c << " seed " << seed;
    // Tenths of a unit rounded to the cent, half away from zero.
    const int64_t m = mills(rng);
    const int64_t mag = m < 0 ? -m : m;
    // Rounding works on the magnitude because integer division truncates toward zero: -15 gives
    // (15 + 5) / 10 = 2, then -2, while -14 gives -1.
    const int64_t rounded = (mag + 5) / 10 * (m < 0 ? -1 : 1);
    ASSERT_EQ(conv::moneytoa(static_cast<double>(m) / 10.0, pic, buf, sizeof buf, 2), 19)
        << m;
    std::string want = grouped(rounded, 19);
    // For m from -4 to -1 the rounded integer is 0, which has no sign for grouped() to show.
    if (m < 0 && rounded == 0) want = "              -0.00";  // the sign stays
    ASSERT_EQ(std::string(buf), want) << m << " tenths, seed " << seed;
  }
}

TEST(OracleTest, DatesAgainstStrftime) {
  ASSERT_EQ(conv::fcountry("01"), 0);
  ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
  // Entry 0 only fills the place before January, so that m indexes directly. The loop below adds
  // the leap day.
  static const int kLen[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int32_t date = 0;
  int weekday = 3;  // 1 January 1800 was a Wednesday
  char ours[128], theirs[128];
  for (int y = 1800; y <= 2099; ++y) {
    const bool leap = y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= kLen[m] + (m == 2 && leap ? 1 : 0); ++d) {
        ++date;
        struct tm t {};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        // strftime prints the weekday from this field and does not work it out from the date, so
        // the test carries its own count.
        t.tm_wday = weekday;
        weekday = (weekday + 1) % 7;
        ASSERT_GT(conv::datetoa(date, "dd/mm/yyyy dddd ddd mmmm mmm", ours, 100), 0);
        std::strftime(theirs, sizeof theirs, "%d/%m/%Y %A %a %B %b", &t);
        ASSERT_STREQ(ours, theirs) << date;
        ASSERT_GT(conv::datetoa(date, "m/d", ours, 100), 0);
        std::strftime(theirs, sizeof theirs, "%m/%e", &t);
        // %e already pads the day with a blank, but %m pads the month with a zero, so only the
        // first character needs changing: "07/ 3" becomes " 7/ 3".
        if (theirs[0] == '0') theirs[0] = ' ';
        ASSERT_STREQ(ours, theirs) << date;
        if (y >= 1900 && y <= 1999) {
          ASSERT_GT(conv::datetoa(date, "yy", ours, 100), 0);
          std::strftime(theirs, sizeof theirs, "%y", &t);
          ASSERT_STREQ(ours, theirs) << date;
        }
      }
    }
  }
}

TEST(OracleTest, TimesAgainstStrftime) {
  ASSERT_EQ(conv::fcountry("01"), 0);
  ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
  char ours[64], theirs[64];
  // Times count seconds from 1, so 1 is 00:00:00 and 86400 is 23:59:59. That is why each field is
  // taken from n - 1.
  for (int32_t n = 1; n <= 86400; ++n) {
    struct tm t {};
    t.tm_hour = (n - 1) / 3600;
    t.tm_min = (n - 1) / 60 % 60;
    t.tm_sec = (n - 1) % 60;
    // The first sub-field serves the hours before noon and the second the rest: 43201 must give
    // "12:00:00|12 PM".
    ASSERT_GT(conv::timetoa(n, "HH:mm:ss|hh AM;HH:mm:ss|hh PM", ours, 60), 0);
    std::strftime(theirs, sizeof theirs, "%H:%M:%S|%I %p", &t);
    ASSERT_STREQ(ours, theirs) << n;
  }
}

}  // namespace
