// Tests of the picture helpers: fscannum, fmtfield, fmtmatch and ftnirps.
#include "conv/conv.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// The country set is shared state that decides the separators and the currency text, and one test
// here switches it, so every test starts again from "01". A failed assertion in SetUp keeps the
// test body from running.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(conv::fcountry("01"), 0); }
};

struct ScanCase {
  const char* text;
  const char* picture;
  // In free form, false ends the number before the decimal point: "12.5" then gives 2 characters
  // and "12".
  bool point;
  // The count of characters taken from text, leading fill included, or a negative code. "
  // -12,345.5 left" gives 11: two blanks and nine characters of number.
  int result;
  const char* out;  // when result >= 0
  // The sign is reported only here, as out holds the bare digits and point.
  int negative;
};

void check_scan(const ScanCase& c) {
  char out[25];
  // Neither 0 nor 1, so a successful scan that leaves the sign unset fails the comparison below.
  int neg = -1;
  const int r = conv::fscannum(c.text, c.picture, out, sizeof out, &neg, c.point);
  EXPECT_EQ(r, c.result) << "'" << c.text << "' by " << c.picture;
  // Rows that expect an error have a null out, so the texts are compared only when both results
  // are counts.
  if (r >= 0 && c.result >= 0) {
    EXPECT_STREQ(out, c.out) << "'" << c.text << "' by " << c.picture;
    EXPECT_EQ(neg, c.negative) << "'" << c.text << "' by " << c.picture;
  }
}

TEST_F(PictureTest, ScanTable) {
  // A last 5 in the picture rounds and a last # just drops the digit: by "##0.005", 1.236 becomes
  // 1.241 and is cut to "1.24", while "##0.00#" cuts 1.2399 to "1.23". A whole number scanned by
  // its picture ends in a point ("5."), but one read free form with no point in the text does not
  // ("12").
  const ScanCase cases[] = {
      // picture scans
      {"  -1,234.50", "-###,##0.00", true, 11, "1234.50", 1},
      {"   1,234.50", "-###,##0.00", true, 11, "1234.50", 0},  // free form
      {"    .50", "-###.00", true, 7, ".50", 0},
      {"   -.50", "-###.00", true, 7, ".50", 1},
      {"    $5", "$#,##0", true, 6, "5.", 0},
      {"    $5.00", "$#,##0.00", true, 9, "5.00", 0},
      {"**5", "*###", true, 3, "5.", 0},
      {"((5)", "(###)", true, 4, "5.", 0},
      {"  5-", "###-", true, 4, "5.", 1},
      {"  5 ", "###-", true, 4, "5.", 0},
      {"005", "0##", true, 3, "005.", 0},
      {"  1.236", "##0.005", true, 7, "1.24", 0},
      {"  1.234", "##0.005", true, 7, "1.23", 0},
      {"  9.995", "##0.005", true, 7, "10.00", 0},
      {"  1.2399", "##0.00#", true, 8, "1.23", 0},
      {"  1.23", "##0.00", true, 6, "1.23", 0},
      {"  1.2345", "##0.00", true, 8, "1.2345", 0},
      // sub-field 2 means negative; 3 for zero
      {"((((5.00)", "#,##0.00;(#,##0.00);zero", true, 9, "5.00", 1},
      {"zero", "#,##0.00;(#,##0.00);zero", true, 4, ".", 0},
      // free form
      {"  -12,345.5 left", "###", true, 11, "12345.5", 1},
      {"12.5", "-##########0", false, 2, "12", 0},
      {"1.2.3", "###", true, -7, nullptr, 0},
      {"1.2,3", "###", true, -7, nullptr, 0},
      {"abc", "###", true, 0, "", 0},
      {"", "###", true, 0, "", 0},
      {"12", nullptr, true, 2, "12", 0},
      {"5", "##0\\", true, 1, "5", 0},  // the broken picture matches nothing
      // fill is only passed before the first digit: "1 2" is not 12
      {"1 2", "###", true, 1, "1", 0},
      // a floating sign leaves the fill of a literal before it
      {"***5", "*-###", true, 4, "5.", 0},
      {"**-55", "*-###", true, 5, "55.", 1},
  };
  for (const ScanCase& c : cases) check_scan(c);
}

TEST_F(PictureTest, ScanCountryThirtyNine) {
  // This set swaps the separators, with "." for thousands and "," for decimals, and its currency
  // text is "L.". The scanned result still uses "." as its decimal point.
  ASSERT_EQ(conv::fcountry("39"), 0);
  const ScanCase cases[] = {
      {"      -1.234.567", "-###,###,###,##0", false, 16, "1234567.", 1},
      {"1.234,5", "###", true, 7, "1234.5", 0},
      {"    L.5,00", "$#,##0.00", true, 10, "5.00", 0},
  };
  for (const ScanCase& c : cases) check_scan(c);
}

TEST_F(PictureTest, ScanOutputThatDoesNotFit) {
  char out[5];
  int neg;
  // Four digits are too many for "###", so the text is read free form and no point is added. Four
  // characters and the terminator just fill the buffer.
  EXPECT_EQ(conv::fscannum("1234", "###", out, 5, &neg, true), 4);
  EXPECT_STREQ(out, "1234");
  EXPECT_EQ(conv::fscannum("12345", "###", out, 5, &neg, true), -3);
  EXPECT_EQ(conv::fscannum("1234", "####", out, 5, &neg, true), -3);  // "1234."
  // "123" leaves the fourth position unmatched: read free form.
  EXPECT_EQ(conv::fscannum("123", "####", out, 5, &neg, true), 3);
  EXPECT_EQ(conv::fscannum("1", "#", out, 0, &neg, true), -3);
}

TEST_F(PictureTest, SubFields) {
  EXPECT_STREQ(conv::fmtfield("yes;no", 1), "yes");
  EXPECT_STREQ(conv::fmtfield("yes;no", 2), "no");
  // A field that is absent, empty or numbered 0 gives null, and so does a null text, so a caller
  // cannot tell these cases apart.
  EXPECT_EQ(conv::fmtfield("yes;no", 3), nullptr);
  EXPECT_EQ(conv::fmtfield("yes;no", 0), nullptr);
  EXPECT_STREQ(conv::fmtfield("a\\;b;c", 1), "a;b");
  EXPECT_STREQ(conv::fmtfield("a\\;b;c", 2), "c");
  EXPECT_EQ(conv::fmtfield("a;;c", 2), nullptr);
  EXPECT_EQ(conv::fmtfield("", 1), nullptr);
  EXPECT_EQ(conv::fmtfield(nullptr, 1), nullptr);
  // A backslash before another character stays for the next reader; a ";"
  // right after a backslash is never a separator, even after "\\".
  EXPECT_STREQ(conv::fmtfield("a\\-b;c", 1), "a\\-b");
  EXPECT_STREQ(conv::fmtfield("a\\\\;c", 1), "a\\;c");
  EXPECT_EQ(conv::fmtfield("a\\\\;c", 2), nullptr);
  EXPECT_STREQ(conv::fmtfield("x\\\\;y;z", 2), "z");
  const std::string s51(51, 'x'), s52(52, 'x');
  EXPECT_STREQ(conv::fmtfield(s51.c_str(), 1), s51.c_str());
  // 51 characters is the longest sub-field returned. A longer one gives null, not a shortened
  // text, but it can still be skipped to reach the field after it.
  EXPECT_EQ(conv::fmtfield(s52.c_str(), 1), nullptr);
  EXPECT_STREQ(conv::fmtfield((s52 + ";b").c_str(), 2), "b");
  // The result may be passed back in (and is split again).
  const char* f = conv::fmtfield("x;y\\;z;w", 2);
  // The first call removed the backslash, so f reads "y;z" and its semicolon now separates.
  EXPECT_STREQ(conv::fmtfield(f, 2), "z");
}

TEST_F(PictureTest, MatchWords) {
  // The result counts the leading characters that agree without regard to case, so it can stop
  // short of either word.
  EXPECT_EQ(conv::fmtmatch("March", "mar"), 3);
  EXPECT_EQ(conv::fmtmatch("ma y", "may"), 2);
  EXPECT_EQ(conv::fmtmatch("MAY", "may"), 3);
  EXPECT_EQ(conv::fmtmatch("mx", "may"), 1);
  EXPECT_EQ(conv::fmtmatch("", "may"), 0);
  EXPECT_EQ(conv::fmtmatch("may", ""), 0);
  EXPECT_EQ(conv::fmtmatch("\xc9t\xc9", "\xe9t\xe9"), 0);  // ASCII letters only
}

TEST_F(PictureTest, SmallFormatter) {
  char buf[64];
  EXPECT_EQ(conv::ftnirps(buf, sizeof buf, "%5d|%-5s|%05d", 42, "ab", -42), 17);
  EXPECT_STREQ(buf, "   42|ab   |-0042");
  // The minus flag left-aligns strings only; numbers stay right-aligned, unlike in printf.
  conv::ftnirps(buf, sizeof buf, "%-5d", 42);
  EXPECT_STREQ(buf, "   42");
  // %c ignores its width, a width never cuts a longer string, and an unknown letter such as x is
  // copied without taking an argument.
  conv::ftnirps(buf, sizeof buf, "%c%3c|%5s|%s|%%|%x", 'a', 'b', "abc", "toolong");
  EXPECT_STREQ(buf, "ab|  abc|toolong|%|x");
  // %d keeps the low 16 bits as a signed value: 70000 - 65536 = 4464. %ld keeps 32.
  conv::ftnirps(buf, sizeof buf, "%ld %d %d", 2147483647L, 70000, -32768);
  EXPECT_STREQ(buf, "2147483647 4464 -32768");
  conv::ftnirps(buf, sizeof buf, "%ld|%012ld", -2147483647L - 1, -5L);
  // Zero padding goes between the sign and the digits, and the sign counts toward the width of 12.
  EXPECT_STREQ(buf, "-2147483648|-00000000005");
  conv::ftnirps(buf, sizeof buf, "%2s|%s", "abc", nullptr);
  EXPECT_STREQ(buf, "abc|");
  EXPECT_EQ(conv::ftnirps(buf, sizeof buf, nullptr), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(conv::ftnirps(buf, sizeof buf, "end%"), 3);
  EXPECT_STREQ(buf, "end");
  // Cut at the buffer: -3, and what fitted is terminated.
  char small[6];
  // The buffer is one byte larger than the size passed, so a write past the end would replace the
  // X in small[5].
  std::memset(small, 'X', sizeof small);
  // The full text is nine blanks and a 7; four blanks fit before the terminator.
  EXPECT_EQ(conv::ftnirps(small, 5, "%10d", 7), -3);
  EXPECT_STREQ(small, "    ");
  EXPECT_EQ(small[5], 'X');
  EXPECT_EQ(conv::ftnirps(small, 5, "abcd"), 4);
  EXPECT_EQ(conv::ftnirps(small, 5, "abcde"), -3);
  EXPECT_EQ(conv::ftnirps(small, 0, "a"), -3);
}

}  // namespace
