// Tests of values as text: datetoa, timetoa, booltoa, longtoa, moneytoa and
// realtoa, full and one-argument forms, in both built-in countries.
#include "conv/conv.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Dates are day numbers with 1 January 1800 as day 1. The 187 years up to 1987 hold 187 * 365 + 45
// leap days = 68300 days, and 25 December lies 358 days after 1 January, so 68300 + 358 + 1 =
// 68659.
constexpr int32_t kXmas87 = 68659;  // Friday 25 December 1987

// Times are second numbers starting at 1, so midnight is 1, 23:59:59 is 86400 and 0 stays free as
// an invalid value. For example 13:05:09 is 46800 + 300 + 9 + 1 = 47110.
int32_t hms(int h, int m, int s) { return h * 3600 + m * 60 + s + 1; }

// The country set by fcountry outlives the call and steers the one-argument forms, the separators
// and the words. Resetting it before each test keeps a switch to "39" in one test from changing
// the expected texts of the next.
class ToTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(conv::fcountry("01"), 0); }
};

// Runs a conversion into a guarded buffer and checks nothing was written
// past the bytes it may use (limit).
template <typename F>
std::string run(F f, int limit, int* result) {
  char buf[128];
  // The fill byte marks untouched memory, so a changed byte at or beyond limit shows an overrun
  // even when the returned length looks right.
  std::memset(buf, 'X', sizeof buf);
  *result = f(buf);
  for (int i = limit; i < static_cast<int>(sizeof buf); ++i)
    if (buf[i] != 'X') ADD_FAILURE() << "wrote byte " << i << " of " << limit;
  // On a negative result the buffer is not read as a string, since it may hold no terminator; the
  // caller gets an empty string and judges the code in *result.
  return *result >= 0 ? std::string(buf) : std::string();
}

// A date or time number written by a pattern with a size.
struct PatternCase {
  // A day number for datetoa or a second number for timetoa, both counted from 1.
  int32_t value;
  const char* pattern;
  // The most characters the text may have, without the NUL; the numeric conversions count it in
  // their size instead.
  int size;
  // The text length, or a negative code: -3 when the text does not fit, -4 for an unusable
  // pattern, -5 for a date or time out of range.
  int result;
  // Null in the failing cases, where only the result is compared.
  const char* text;
};

// Runs each case through write (datetoa or timetoa); the text may use size
// + 1 bytes.
template <size_t N>
void check_patterns(const PatternCase (&cases)[N],
                    int (*write)(int32_t, const char*, char*, int)) {
  for (const PatternCase& c : cases) {
    int r;
    // The guard starts at size + 1 because the NUL comes on top of size: "12/25/87" with size 8
    // may use 9 bytes.
    const std::string s = run(
        [&](char* b) { return write(c.value, c.pattern, b, c.size); },
        c.size + 1, &r);
    EXPECT_EQ(r, c.result) << c.value << " " << (c.pattern ? c.pattern : "null");
    if (c.text != nullptr) { EXPECT_EQ(s, c.text); }
  }
}

TEST_F(ToTextTest, DatesByPattern) {
  const int32_t d2005 = conv::mdytodt(3, 7, 2005);
  // The cases pin the order of the checks. Date 0 with a 41-character pattern gives -4, so length
  // comes first; date 0 with an empty or null pattern gives -5, so the date comes before the
  // content. They also pin that yy prints two digits for 1900 but four for 1800 and 2005, and that
  // a single d or m is padded with a blank.
  const PatternCase cases[] = {
      {kXmas87, "dddd, mmmm d, yyyy", 60, 25, "Friday, December 25, 1987"},
      {kXmas87, "mm/dd/yy", 60, 8, "12/25/87"},
      {kXmas87, "ddd mmm", 60, 7, "Fri Dec"},
      {kXmas87, "DDDD", 60, 4, "DDDD"},  // upper case starts no token
      {kXmas87, "dDdD", 60, 6, "Friday"},
      {d2005, "yy", 60, 4, "2005"},
      {d2005, "d/m/yy", 60, 10, " 7/ 3/2005"},
      {d2005, "dd.mm.yyyy", 60, 10, "07.03.2005"},
      {conv::mdytodt(1, 1, 1900), "yy", 60, 2, "00"},
      {conv::mdytodt(1, 1, 1800), "yy|yyyy", 60, 9, "1800|1800"},
      {d2005, "ddmmyy", 60, 8, "07032005"},  // abutting tokens each print
      {d2005, "yymmdd", 60, 8, "20050307"},
      {d2005, "\\d\\m\\y d", 60, 6, "dmy  7"},
      {d2005, "a\\;b;c", 60, 3, "a;b"},
      {d2005, "a\\\\;b;c", 60, 3, "a;b"},     // the sub-field is a\;b
      {d2005, "a\\\\\\;b;c", 60, 4, "a\\;b"},  // the sub-field is a\\;b
      {d2005, "y", 60, -4, nullptr},
      {d2005, "yyy", 60, -4, nullptr},
      {d2005, "dd\\", 60, -4, nullptr},
      {d2005, "", 60, -4, nullptr},
      {d2005, nullptr, 60, -4, nullptr},
      {0, "mm/dd/yy", 60, -5, nullptr},
      {-1, "mm/dd/yy", 60, -5, nullptr},
      {0, "", 60, -5, nullptr},       // the date is judged before the sub-field
      {0, nullptr, 60, -5, nullptr},
      {0, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 60, -4, nullptr},  // 41
      // exactly size characters fit; one more does not
      {kXmas87, "mm/dd/yy", 8, 8, "12/25/87"},
      {kXmas87, "mm/dd/yy", 7, -3, nullptr},
      {kXmas87, "mm/dd/yy", 0, -3, nullptr},
      {kXmas87, "mmmm", 8, 8, "December"},
      {kXmas87, "mmmm", 7, -3, nullptr},
      {INT32_MAX, "yyyy-mm-dd", 60, 13, "5881410-07-11"},
  };
  check_patterns(cases, conv::datetoa);
  // 40 characters is the longest pattern accepted. The limit still holds when the 41 characters
  // are the first sub-field of a longer pattern.
  const std::string p40(40, 'x'), p41(41, 'x');
  char buf[64];
  EXPECT_EQ(conv::datetoa(kXmas87, p40.c_str(), buf, 60), 40);
  EXPECT_EQ(conv::datetoa(kXmas87, p41.c_str(), buf, 60), -4);
  EXPECT_EQ(conv::datetoa(kXmas87, (p41 + ";a").c_str(), buf, 60), -4);
}

TEST_F(ToTextTest, DatesInItaly) {
  ASSERT_EQ(conv::fcountry("39"), 0);
  EXPECT_STREQ(conv::datetoa(kXmas87), "25/12/87");
  char buf[64];
  ASSERT_GT(conv::datetoa(kXmas87, "dddd d mmmm yyyy (ddd, mmm)", buf, 60), 0);
  EXPECT_STREQ(buf, "venerdi 25 dicembre 1987 (ven, dic)");
}

TEST_F(ToTextTest, TimesByPattern) {
  // The first sub-field serves times before noon, the second those from noon on. AM and PM need no
  // backslash, because upper case M starts no token.
  const char* ampm = "h:mm:ss AM;h:mm:ss PM";
  // In a two-letter hour token the first letter picks the clock: at 21:05 both HH and Hh give 21,
  // while hh and hH give 09. On the 12-hour clock 00:30 prints as 12:30 AM and noon as 12 PM. The
  // pattern ";" fails with -4 at 13:00, but time 0 with the same pattern gives -5, as the time is
  // judged first.
  const PatternCase cases[] = {
      {1, "HH:mm:ss", 60, 8, "00:00:00"},
      {86400, "HH:mm:ss", 60, 8, "23:59:59"},
      {hms(13, 5, 9), ampm, 60, 11, " 1:05:09 PM"},
      {hms(0, 30, 0), ampm, 60, 11, "12:30:00 AM"},
      {hms(12, 0, 0), ampm, 60, 11, "12:00:00 PM"},
      {hms(11, 59, 59), ampm, 60, 11, "11:59:59 AM"},
      {hms(13, 5, 9), "h:mm:ss", 60, 8, " 1:05:09"},  // one sub-field for both
      {hms(9, 5, 0), "H:mm|HH|hh|hH|Hh", 60, 17, " 9:05|09|09|09|09"},
      {hms(21, 5, 0), "H:mm|HH|hh|hH|Hh", 60, 17, "21:05|21|09|09|21"},
      {hms(9, 5, 7), "HHmmss", 60, 6, "090507"},
      {hms(9, 5, 7), "H\\h.mm.ss", 60, 9, " 9h.05.07"},
      {hms(9, 5, 7), "MM SS", 60, 5, "MM SS"},
      {hms(9, 5, 7), "m:ss", 60, -4, nullptr},
      {hms(9, 5, 7), "mm:s", 60, -4, nullptr},
      {hms(9, 5, 7), "HH\\", 60, -4, nullptr},
      {hms(9, 5, 7), nullptr, 60, -4, nullptr},
      {hms(13, 0, 0), ";", 60, -4, nullptr},
      {0, "HH:mm:ss", 60, -5, nullptr},
      {86401, "HH:mm:ss", 60, -5, nullptr},
      {-5, "HH:mm:ss", 60, -5, nullptr},
      {0, ";", 60, -5, nullptr},
      {0, nullptr, 60, -5, nullptr},
      {1, "HH:mm:ss", 8, 8, "00:00:00"},
      {1, "HH:mm:ss", 7, -3, nullptr},
  };
  check_patterns(cases, conv::timetoa);
  char buf[64];
  EXPECT_EQ(conv::timetoa(1, std::string(41, 'x').c_str(), buf, 60), -4);
}

TEST_F(ToTextTest, TimesInItaly) {
  ASSERT_EQ(conv::fcountry("39"), 0);
  // The one-argument form keeps the blank that pads a one-digit hour, so both texts are nine
  // characters long.
  EXPECT_STREQ(conv::timetoa(hms(9, 5, 7)), " 9h.05.07");
  EXPECT_STREQ(conv::timetoa(hms(23, 59, 59)), "23h.59.59");
}

TEST_F(ToTextTest, Booleans) {
  char buf[16];
  EXPECT_EQ(conv::booltoa(0, "yes;no", buf, 10), 2);
  EXPECT_STREQ(buf, "no");
  // Any nonzero value counts as true, not just 1.
  EXPECT_EQ(conv::booltoa(7, "yes;no", buf, 10), 3);
  EXPECT_STREQ(buf, "yes");
  // The word for false has no default: a pattern with one sub-field fails for 0.
  EXPECT_EQ(conv::booltoa(0, "yes", buf, 10), -4);
  EXPECT_EQ(conv::booltoa(1, "y\\;s;n\\-o", buf, 10), 3);
  EXPECT_STREQ(buf, "y;s");
  EXPECT_EQ(conv::booltoa(0, "y\\;s;n\\-o", buf, 10), 3);
  EXPECT_STREQ(buf, "n-o");
  // A backslash at the end has nothing to escape, so the chosen word is refused.
  EXPECT_EQ(conv::booltoa(0, "y;no\\", buf, 10), -4);
  // "\\;" is no separator: the true word is a\;b, read as a;b.
  EXPECT_EQ(conv::booltoa(1, "a\\\\;b", buf, 10), 3);
  EXPECT_STREQ(buf, "a;b");
  EXPECT_EQ(conv::booltoa(0, "a\\\\;b", buf, 10), -4);
  EXPECT_EQ(conv::booltoa(1, nullptr, buf, 10), -4);
  int r;
  // Here size leaves out the NUL, as in datetoa: "yes" fits size 3 and uses 4 bytes, and size 2
  // gives -3.
  EXPECT_EQ(run([](char* b) { return conv::booltoa(1, "yes;no", b, 3); }, 4, &r), "yes");
  run([](char* b) { return conv::booltoa(1, "yes;no", b, 2); }, 3, &r);
  EXPECT_EQ(r, -3);
  EXPECT_STREQ(conv::booltoa(1), "yes");
  EXPECT_STREQ(conv::booltoa(0), "no");
  ASSERT_EQ(conv::fcountry("39"), 0);
  EXPECT_STREQ(conv::booltoa(1), "si");
}

struct NumCase {
  // For money this counts the country's smallest unit: 123450 prints as 1,234.50 under "01".
  double value;
  const char* picture;
  // The whole buffer size with the NUL counted, so a 19-character text needs 20.
  int size;
  // The decimals to round to, half away from zero; -1 keeps the digits the value has, even past
  // the picture's own decimals.
  int precision;
  int result;
  const char* text;
};

void check_long(int32_t v, const char* pic, int size, int result, const char* text) {
  int r;
  const std::string s =
      run([&](char* b) { return conv::longtoa(v, pic, b, size); }, size, &r);
  EXPECT_EQ(r, result) << v << " " << pic;
  if (text != nullptr) { EXPECT_EQ(s, text) << v << " " << pic; }
}

TEST_F(ToTextTest, Integers) {
  check_long(1234567, "-##########0", 50, 12, "     1234567");
  check_long(-1234567, "-##########0", 50, 12, "    -1234567");
  check_long(0, "-##########0", 50, 12, "           0");
  check_long(INT32_MAX, "-##########0", 50, 12, "  2147483647");
  // INT32_MIN has no positive counterpart in int32_t, so its digits are tested apart from
  // INT32_MAX. It needs ten digit positions; with nine the result is -3 rather than a cut number.
  check_long(INT32_MIN, "-##########0", 50, 12, " -2147483648");
  check_long(INT32_MIN, "-#,###,###,##0", 50, 14, "-2,147,483,648");
  check_long(INT32_MIN, "-#########0", 50, 11, "-2147483648");  // 10 positions
  check_long(INT32_MIN, "-########0", 50, -3, nullptr);
  check_long(0, "#0;(#0);nil", 50, 3, "nil");
  check_long(-5, "#0;(#0);nil", 50, 3, "(5)");
  check_long(-5, "#0;(###);nil", 50, 4, "((5)");
  check_long(-5, "-#0", 50, 3, " -5");  // one sub-field serves all signs
  check_long(0, "-##", 50, 3, "   ");   // no 0 position: zero is blank
  check_long(5, ";x", 50, -4, nullptr);
  check_long(123, "###", 4, 3, "123");  // size counts the NUL
  check_long(123, "###", 3, -3, nullptr);
  EXPECT_STREQ(conv::longtoa(-42), "-42");
  EXPECT_STREQ(conv::longtoa(0), "0");
}

void check_num(bool money, const NumCase& c) {
  int r;
  const std::string s = run(
      [&](char* b) {
        return money ? conv::moneytoa(c.value, c.picture, b, c.size, c.precision)
                     : conv::realtoa(c.value, c.picture, b, c.size, c.precision);
      },
      c.size, &r);
  EXPECT_EQ(r, c.result) << c.value << " " << c.picture;
  if (c.text != nullptr) { EXPECT_EQ(s, c.text) << c.value << " " << c.picture; }
}

TEST_F(ToTextTest, Money) {
  const char* pic = "-###,###,###,##0.00";
  // The picture has 12 integer positions, so 99999999999999 units, or 999,999,999,999.99, is the
  // largest amount that fits, and one unit more gives -3. With precision 2, 1234.5 units are
  // 12.345 and round to 12.35.
  const NumCase cases[] = {
      {123450, pic, 50, -1, 19, "           1,234.50"},
      {-123450, pic, 50, -1, 19, "          -1,234.50"},
      {0, pic, 50, -1, 19, "               0.00"},
      {-0.0, pic, 50, -1, 19, "               0.00"},
      {1234.5, pic, 50, -1, 20, "              12.345"},  // fraction of a unit shows
      {1234.5, pic, 50, 2, 19, "              12.35"},
      {-1234.5, pic, 50, 2, 19, "             -12.35"},  // half away from zero
      {-1234.4, pic, 50, 2, 19, "             -12.34"},
      {-0.4, pic, 50, 2, 19, "              -0.00"}  /* sign kept, as printf */,
      {99999999999999.0, pic, 50, -1, 19, " 999,999,999,999.99"},
      {-99999999999999.0, pic, 50, -1, 19, "-999,999,999,999.99"},
      {100000000000000.0, pic, 50, -1, -3, nullptr},
      {1e300, pic, 50, -1, -3, nullptr},
      {1e-300, pic, 50, -1, -3, nullptr},
      {INFINITY, pic, 50, -1, -3, nullptr},
      {NAN, pic, 50, -1, -3, nullptr},
      {500, "$#,##0.00", 50, -1, 9, "    $5.00"},
      {500, pic, 20, -1, 19, "               5.00"},
      {500, pic, 19, -1, -3, nullptr},
      {500, "#x;#y", 50, -1, 2, "5x"},
      {-500, "#x;#y", 50, -1, 2, "5y"},
      {500, "x;y", 50, -1, -3, nullptr},  // no digit position for the 5
      {500, ";y", 50, -1, -4, nullptr},
  };
  for (const NumCase& c : cases) check_num(true, c);
  EXPECT_STREQ(conv::moneytoa(-123450.0), "-1,234.50");
  // The one-argument form has no result code, so a failed conversion shows as an empty string.
  EXPECT_STREQ(conv::moneytoa(1e300), "");
}

TEST_F(ToTextTest, MoneyInItaly) {
  ASSERT_EQ(conv::fcountry("39"), 0);
  // Under "39" the unit has no decimals, so the number prints undivided.
  EXPECT_STREQ(conv::moneytoa(1234567.0), "1.234.567");
  EXPECT_STREQ(conv::moneytoa(-1234567.0), "-1.234.567");
  char buf[50];
  // Pictures are written with the same signs in both countries and the output takes the country's
  // own: $ becomes "L." and the comma a point. The two-character currency sign makes the text 7
  // long from a 6-character picture.
  EXPECT_EQ(conv::moneytoa(1234.5, "$#,##0", buf, 50, 0), 7);
  EXPECT_STREQ(buf, "L.1.235");
}

TEST_F(ToTextTest, Reals) {
  const char* pic = "-##,###,###,###,##0";
  // The picture has 14 integer positions: 1e13 fills them, 1e14 gives -3, and from 1e15 the
  // exponent form takes over. Values are first cut to 15 significant digits, so 9807554958101.125,
  // with 13 integer digits, keeps two decimals and becomes .13. In picture form 3.14159 takes the
  // 19 characters of the picture plus a point and five decimals, 25 in all.
  const NumCase cases[] = {
      {3.14159, pic, 50, -1, 25, "                  3.14159"},
      {3.14159, pic, 50, 2, 22, "                  3.14"},
      {-2.5, pic, 50, 0, 19, "                 -3"},
      {2.675, "##0.00", 50, 2, 6, "  2.68"},  // 2.67499999... is 2.675 to 15 digits
      {123.5, pic, 50, -1, 21, "                123.5"},
      {1e13, pic, 50, -1, 19, " 10,000,000,000,000"},
      {1e14, pic, 50, -1, -3, nullptr},  // 14 integer positions,
      {1e15, pic, 50, -1, 4, "1e15"},
      {1.5e20, pic, 50, -1, 6, "1.5e20"},
      {-1.5e20, pic, 50, -1, 7, "-1.5e20"},
      {1e-20, pic, 50, -1, 5, "1e-20"},
      {-1.25e-300, pic, 50, -1, 10, "-1.25e-300"},
      {1e-15, pic, 50, -1, 35, "                  0.000000000000001"},
      {1.7976931348623157e308, pic, 50, -1, 20, "1.79769313486232e308"},
      {1.5e20, pic, 7, -1, 6, "1.5e20"},  // exponent form counts the NUL too
      {1.5e20, pic, 6, -1, -3, nullptr},
      {1.5e20, pic, 3, -1, -3, nullptr},
      {INFINITY, pic, 50, -1, -3, nullptr},
      // exactly half-way at the 16th digit: rounded away from zero
      {-9807554958101.125, pic, 50, -1, 22, " -9,807,554,958,101.13"},
      {9807554958101.125, pic, 50, -1, 22, "  9,807,554,958,101.13"},
      // ...101.115 is held as ...101.11520...: above half-way
      {9807554958101.115, pic, 50, -1, 22, "  9,807,554,958,101.12"},
      {9807554958101.105, pic, 50, -1, 22, "  9,807,554,958,101.11"},  // ...10546...
  };
  for (const NumCase& c : cases) check_num(false, c);
  EXPECT_STREQ(conv::realtoa(-1234.5), "-1,234.5");
  EXPECT_STREQ(conv::realtoa(0.0), "0");
  ASSERT_EQ(conv::fcountry("39"), 0);
  EXPECT_STREQ(conv::realtoa(-1234.5), "-1.234,5");
  // The decimal sign of the country is used in the exponent form as well.
  EXPECT_STREQ(conv::realtoa(1.5e20), "1,5e20");
}

}  // namespace
