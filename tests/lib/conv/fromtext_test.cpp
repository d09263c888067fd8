// Tests of text as values: atobool, atodate, atotime, atolong, atomoney and
// atoreal, by pattern or picture and in free form, with every result code.
#include "conv/conv.h"
#include "conv/convint.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Reads text into booleans, dates, times, integers, money and reals, checking both the result code
// and the stored value. Tables are run through the readers: a result of zero or more counts the
// characters read, a negative one tells why reading failed, and the output starts with a marker
// value so that an unwanted write shows. Expected times count seconds from 1, so midnight is 1 and
// 23:59:59 is 86400. The fixture selects set 01 before each test, and tests of set 39 switch to it
// themselves.
int32_t hms(int h, int m, int s) { return h * 3600 + m * 60 + s + 1; }

class FromTextTest : public ::testing::Test {
 protected:
  // The selected set outlives a test, so it is chosen again here; one left at 39 would change the
  // words, point and separators the next test expects.
  void SetUp() override { ASSERT_EQ(conv::fcountry("01"), 0); }
};

TEST_F(FromTextTest, Booleans) {
  // The result counts the leading characters that agree with a word, ignoring case: "yeah" shares
  // two with "yes", and one is enough to decide. Result -4 concerns the word list: null, without a
  // semicolon, with an empty first word, or with a word of ten characters where nine still pass.
  struct {
    const char* text;
    const char* words;
    int result;
    int value;
  } const cases[] = {
      {"y", "yes;no", 1, 1},     {"YES", "yes;no", 3, 1},  {"yeah", "yes;no", 2, 1},
      {"n", "yes;no", 1, 0},     {"nope", "yes;no", 2, 0}, {"No", "yes;no", 2, 0},
      {"", "yes;no", -5, 0},     {" yes", "yes;no", -5, 0}, {"maybe", "yes;no", -5, 0},
      {"yes", "yes", -4, 0},     {"yes", ";no", -4, 0},    {"yes", nullptr, -4, 0},
      {"t", "truetrueXX;f", -4, 0}, {"t", "truetrueX;f", 1, 1},
      {"s\xc3", "si;no", 1, 1},
  };
  for (const auto& c : cases) {
    // Neither 0 nor 1, so a failed call that stores a value is noticed.
    unsigned char out = 0x55;
    EXPECT_EQ(conv::atobool(c.text, c.words, &out, 1), c.result) << c.text;
    if (c.result >= 0) {
      EXPECT_EQ(out, c.value) << c.text;
    }
    else EXPECT_EQ(out, 0x55) << "written on failure: " << c.text;
  }
  unsigned char out;
  // The last argument is the size of the output, and a boolean takes exactly one byte here; 2
  // gives -3.
  EXPECT_EQ(conv::atobool("yes", "yes;no", &out, 2), -3);
  // The short form returns the value itself, by the words of the selected set. Its 0 means either
  // "no" or unreadable text.
  EXPECT_EQ(conv::atobool("YES"), 1);
  EXPECT_EQ(conv::atobool("nein"), 0);
  EXPECT_EQ(conv::atobool("what"), 0);
  ASSERT_EQ(conv::fcountry("39"), 0);
  EXPECT_EQ(conv::atobool("Si"), 1);
}

struct DateCase {
  const char* text;
  const char* pattern;
  int result;
  int m, d, y;  // expected date, when result >= 0
};

// Reads each case's text by its pattern with read (atodate or atotime) and
// checks the result and the output: want(c) on success, untouched on
// failure except after the result `loose` (the free-form date reader
// writes 0 for a date that does not exist).
template <typename Case, typename Want>
void check_reads(const Case* cases, size_t n,
                 int (*read)(const char*, const char*, void*, int), Want want,
                 int loose) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    // No date or time number is negative, so -99 can only be the untouched start value.
    int32_t out = -99;
    const int r = read(c.text, c.pattern, &out, 4);
    EXPECT_EQ(r, c.result) << "'" << c.text << "' by " << (c.pattern ? c.pattern : "null");
    if (c.result >= 0) {
      EXPECT_EQ(out, want(c)) << "'" << c.text << "'";
    } else if (c.result != loose) {
      EXPECT_EQ(out, -99) << "written on failure: '" << c.text << "'";
    }
  }
}

void check_dates(const DateCase* cases, size_t n) {
  // The expected number comes from mdytodt, so the tables can hold plain month, day and year. Rows
  // with result -5 are checked for the result alone.
  check_reads(cases, n, conv::atodate,
              [](const DateCase& c) { return conv::mdytodt(c.m, c.d, c.y); }, -5);
}

TEST_F(FromTextTest, DatesByPattern) {
  const char* dn = "dddd mm/dd/yy";
  // Failures differ by cause: -4 for a bad pattern, -5 for a date that cannot exist, -6 for parts
  // that contradict each other, -7 for text that cannot be read. A token given twice must agree,
  // and a weekday name must suit the date: 25 December 1987 is a Friday, so "Monday" gives -6.
  // Names are counted in full, so "December 25, 1987" yields 17 although its pattern is shorter.
  const DateCase cases[] = {
      {"12/25/87", "mm/dd/yy", 8, 12, 25, 1987},
      {"12/25/87xyz", "mm/dd/yy", 8, 12, 25, 1987},
      {"12/25/1987", "mm/dd/yyyy", 10, 12, 25, 1987},
      {"31/02/87", "dd/mm/yy", -5, 0, 0, 0},
      {"31/12/87", "mm/dd/yy", -5, 0, 0, 0},
      {"02/29/00", "mm/dd/yy", -5, 0, 0, 0},  // 1900 was no leap year
      {"02/29/2000", "mm/dd/yyyy", 10, 2, 29, 2000},
      {"02/29/1900", "mm/dd/yyyy", -5, 0, 0, 0},
      {"01/01/00", "mm/dd/yy", 8, 1, 1, 1900},  // "00" is a year
      {"Friday 12/25/87", dn, 15, 12, 25, 1987},
      {"friday 12/25/87", dn, 15, 12, 25, 1987},
      {"Monday 12/25/87", dn, -6, 0, 0, 0},
      {"Fri 12/25/87", "ddd mm/dd/yy", 12, 12, 25, 1987},
      {"Thu 12/25/87", "ddd mm/dd/yy", -6, 0, 0, 0},
      {"Frx 12/25/87", "ddd mm/dd/yy", -7, 0, 0, 0},
      {"December 25, 1987", "mmmm d, yyyy", 17, 12, 25, 1987},
      {"DEC 25 1987", "mmm dd yyyy", 11, 12, 25, 1987},
      {"Dex 25 1987", "mmm dd yyyy", -7, 0, 0, 0},
      {"12/ 5/87", "mm/d/yy", 8, 12, 5, 1987},
      {" 1/ 5/87", "m/d/yy", 8, 1, 5, 1987},  // what datetoa writes for m/d/yy
      {"12/25/87 12", "mm/dd/yy mm", 11, 12, 25, 1987},
      {"12/25/87 11", "mm/dd/yy mm", -6, 0, 0, 0},
      {"87 88", "yy yy", -6, 0, 0, 0},
      {"12/25", "mm/dd", 5, 12, 25, 1900},  // no year: 1900
      {"25", "dd", -5, 0, 0, 0},            // no month
      {"12/25/87", "mm/dd/y", -4, 0, 0, 0},
      {"12/25/87", "mm/dd/yyy", -4, 0, 0, 0},
      {"12/25/87", "", -4, 0, 0, 0},
      {"12/25/87", nullptr, -4, 0, 0, 0},
      {"12/25/87", "mm\\/dd\\", -4, 0, 0, 0},
      {"d12/25/87", "\\dmm/dd/yy", 9, 12, 25, 1987},
      {"122587", "mmddyy", 6, 12, 25, 1987},  // abutting tokens
      {"00/25/87", "mm/dd/yy", -7, 0, 0, 0},
      {"12/25/", "mm/dd/yy", -7, 0, 0, 0},
  };
  check_dates(cases, std::size(cases));
  int32_t out;
  EXPECT_EQ(conv::atodate("12/25/87", "mm/dd/yy", &out, 8), -3);
}

TEST_F(FromTextTest, DatesInFreeForm) {
  const char* p = "mm/dd/yy";
  // These texts do not fit the pattern and are read in free form. Both separators must be the
  // same, a dash or a point here, and a month name is accepted only between dashes, after the day.
  // Two-digit years count from 1900.
  const DateCase cases[] = {
      {"12-25-1987", p, 10, 12, 25, 1987},
      {"122587", p, 6, 12, 25, 1987},
      {"25-Dec-87", p, 9, 12, 25, 1987},
      {"25-DEC-1987", p, 11, 12, 25, 1987},
      {"25-Dec-87 rest", p, 9, 12, 25, 1987},
      {"Dec 25 87", p, -7, 0, 0, 0},
      {"25 Dec 87", p, -7, 0, 0, 0},
      {"25-Dex-87", p, -5, 0, 0, 0},
      {"12.25.87", p, 8, 12, 25, 1987},
      {"12-25/87", p, -7, 0, 0, 0},
      {"12:25:87", p, -7, 0, 0, 0},
      {"02-30-1990", p, -5, 0, 0, 0},
      {"12-25-00", p, 8, 12, 25, 1900},
      {"1-2-3", p, -7, 0, 0, 0},  // shorter than 6
      {"12-25-1987x", p, -7, 0, 0, 0},
      {"", p, -7, 0, 0, 0},
  };
  check_dates(cases, std::size(cases));
  int32_t out = 7;
  EXPECT_EQ(conv::atodate("02-30-1990", p, &out, 4), -5);
  EXPECT_EQ(out, 0);  // the free form writes the impossible date as 0
  // Reset to a nonzero value, as the call before has stored 0 and a second 0 could not be told
  // from no write.
  out = 7;
  EXPECT_EQ(conv::atodate("25-Dex-87", p, &out, 4), -5);
  EXPECT_EQ(out, 7);  // no month of that name: nothing is written
  // Date numbers start at 1, which leaves 0 free to mean that no date was read.
  EXPECT_EQ(conv::atodate("12/25/87"), 68659);
  EXPECT_EQ(conv::atodate("not a date"), 0);
}

TEST_F(FromTextTest, DatesInItaly) {
  ASSERT_EQ(conv::fcountry("39"), 0);
  // Names come from the selected set: "venerdi" is Friday and suits the date, while "lunedi" is
  // Monday and contradicts it.
  const DateCase cases[] = {
      {"25/12/87", "dd/mm/yy", 8, 12, 25, 1987},
      {"25-12-1987", "dd/mm/yy", 10, 12, 25, 1987},  // free form, day first
      {"25-dic-87", "dd/mm/yy", 9, 12, 25, 1987},
      {"venerdi 25 dicembre 1987", "dddd dd mmmm yyyy", 24, 12, 25, 1987},
      {"lunedi 25 dicembre 1987", "dddd dd mmmm yyyy", -6, 0, 0, 0},
  };
  check_dates(cases, std::size(cases));
}

struct TimeCase {
  const char* text;
  const char* pattern;
  int result;
  int32_t time;
};

void check_times(const TimeCase* cases, size_t n) {
  // Failure codes are negative, so a loose value of 0 exempts no row: a failed atotime must leave
  // the output alone.
  check_reads(cases, n, conv::atotime, [](const TimeCase& c) { return c.time; }, 0);
}

TEST_F(FromTextTest, Times) {
  const char* p = "HH:mm:ss";
  // The two halves serve the hours before and after noon. " 1:05:09 PM" matches the second and
  // becomes 13:05:09, time number 47110; 12 AM is hour 0, so 12:30:00 AM gives 1801.
  const char* ampm = "h:mm:ss AM;h:mm:ss PM";
  // In free form, digits without separators are split from the right: 930 is 9:30, or 9 * 3600 +
  // 30 * 60 + 1 = 34201, and 93015 is 9:30:15. Seven digits are too many. A clock word must suit
  // the hour: Noon goes with 12 but not 11, and PM is refused with 13. A pattern that yields no
  // hour gives -5.
  const TimeCase cases[] = {
      {"09:30:15", p, 8, hms(9, 30, 15)},
      {"00:00:00", p, 8, 1},
      {"23:59:59", p, 8, 86400},
      {"930", p, 3, 34201},
      {"0930", p, 4, hms(9, 30, 0)},
      {"93015", p, 5, hms(9, 30, 15)},
      {"123456", p, 6, hms(12, 34, 56)},
      {"1234567", p, -5, 0},
      {"1230 am", p, 7, hms(0, 30, 0)},
      {"9:30 pm", p, 7, hms(21, 30, 0)},
      {"9:30 P", p, 6, hms(21, 30, 0)},
      {"2130", p, 4, hms(21, 30, 0)},
      {"21:30:15", p, 8, hms(21, 30, 15)},
      {"12 Noon", p, 7, hms(12, 0, 0)},
      {"12 midnight", p, 11, 1},
      {"11 Noon", p, -6, 0},
      {"13 PM", p, -6, 0},
      {"13:00 PM", p, -6, 0},
      {"13:00 AM", p, -6, 0},
      {"24:00", p, -5, 0},
      {"9:30:75", p, -5, 0},
      {"9:75", p, -5, 0},
      {"9:30 xyz", p, -5, 0},
      {"noon", p, -7, 0},
      {"", p, -7, 0},
      {"9.30.15", p, 7, hms(9, 30, 15)},
      {"9.30:15", p, -7, 0},
      {" 1:05:09 PM", ampm, 11, hms(13, 5, 9)},
      {"12:30:00 AM", ampm, 11, hms(0, 30, 0)},
      {"12:00:00 PM", ampm, 11, hms(12, 0, 0)},
      {"11:59:59 AM", ampm, 11, hms(11, 59, 59)},
      {"13:00:00 PM", ampm, -6, 0},  // above 12: free form, where PM contradicts
      {"09h.30.15", "H\\h.mm.ss", 9, hms(9, 30, 15)},
      {" 9h.30.15", "H\\h.mm.ss", 9, hms(9, 30, 15)},
      {"0930", "HHmm", 4, hms(9, 30, 0)},
      {"09:30", "HH:m", -4, 0},
      {"09:30 09", "HH:mm HH", 8, hms(9, 30, 0)},
      {"09:30 10", "HH:mm HH", -6, 0},
      {"30", "mm", -5, 0},  // no hour given
  };
  check_times(cases, std::size(cases));
  int32_t out;
  EXPECT_EQ(conv::atotime("09:30", p, &out, 2), -3);
  EXPECT_EQ(conv::atotime("09:30:00"), hms(9, 30, 0));
  EXPECT_EQ(conv::atotime("25:00"), 0);
}

TEST_F(FromTextTest, TimesInItaly) {
  ASSERT_EQ(conv::fcountry("39"), 0);
  // The time picture of this set is H\h.mm.ss, so the h must appear in the text, and a blank may
  // stand in for the tens of the hour.
  EXPECT_EQ(conv::atotime(" 9h.05.07"), hms(9, 5, 7));
  EXPECT_EQ(conv::atotime("21h.05.07"), hms(21, 5, 7));
  EXPECT_EQ(conv::atotime("9:30 pm"), 0);  // no clock words: "pm" is left over
  EXPECT_EQ(conv::atotime("9:30"), hms(9, 30, 0));
}

TEST_F(FromTextTest, Integers) {
  // The limits are those of the output size, 2 or 4 bytes; size 3 gives -3. The lowest value is
  // tested by itself because its magnitude is one above the highest: -2147483648 fits and
  // 2147483648 does not. Leading blanks and thousands separators count in the result, so "
  // -1,234" gives 8.
  struct {
    const char* text;
    int size;
    int result;
    int32_t value;
  } const cases[] = {
      {"2147483647", 4, 10, INT32_MAX},
      {"-2147483648", 4, 11, INT32_MIN},
      {"2147483648", 4, -3, 0},
      {"-2147483649", 4, -3, 0},
      {"99999999999", 4, -3, 0},
      {"32767", 2, 5, 32767},
      {"-32768", 2, 6, -32768},
      {"40000", 2, -3, 0},
      {"-32769", 2, -3, 0},
      {"12", 3, -3, 0},
      {"  -1,234", 4, 8, -1234},
      {"12.7", 4, 2, 12},  // reading stops at the point
      {"       -1234", 4, 12, -1234},
      {"        1234", 4, 12, 1234},
      {"0012", 4, 4, 12},
      {"", 4, 0, 0},
      {"1234567890123456789012345", 4, -3, 0},  // more than the digit buffer
  };
  for (const auto& c : cases) {
    int32_t out4 = -99;
    int16_t out2 = -99;
    // Size 3 is paired with the 4-byte variable, so the pointer is valid for each size in the
    // table.
    void* out = c.size == 2 ? static_cast<void*>(&out2) : static_cast<void*>(&out4);
    EXPECT_EQ(conv::atolong(c.text, "-##########0", out, c.size), c.result) << c.text;
    const int32_t got = c.size == 2 ? out2 : out4;
    // On failure the variable passed must still hold -99, so an overflowing number is neither cut
    // off nor clamped.
    EXPECT_EQ(got, c.result >= 0 ? c.value : -99) << c.text;
  }
  // The short form answers 0 for unreadable and for overflowing text alike, which cannot be told
  // from a real 0.
  EXPECT_EQ(conv::atolong("-42"), -42);
  EXPECT_EQ(conv::atolong("x"), 0);
  EXPECT_EQ(conv::atolong("99999999999"), 0);
}

TEST_F(FromTextTest, MoneyAndReals) {
  // Money is held in units of the set's scale, 2 here, so the point moves two places: "12.3"
  // becomes 1230 and "12." becomes 1200. Digits beyond the scale remain as a fraction, "-12.345"
  // giving -1234.5. The real reader must return the same count but leaves the value unscaled.
  struct {
    const char* text;
    const char* picture;
    int result;
    double money;  // units, scale 2
    double real;
  } const cases[] = {
      {"12.34", "###", 5, 1234, 12.34},
      {"12.3", "###", 4, 1230, 12.3},
      {"12.", "###", 3, 1200, 12},
      {"123", "###", 3, 12300, 123},  // a whole amount, not 123 units
      {"-12.345", "###", 7, -1234.5, -12.345},
      {"           1,234.50", "-###,###,###,##0.00", 19, 123450, 1234.5},
      {"          -1,234.50", "-###,###,###,##0.00", 19, -123450, -1234.5},
      {"    $5.00", "$#,##0.00", 9, 500, 5},
      {"999999999999999999999.99", "###", 24, 99999999999999999999999.0,
       999999999999999999999.99},
      {"1.2.3", "###", -7, 0, 0},
      {"", "###", 0, 0, 0},
  };
  for (const auto& c : cases) {
    double m = -99, r = -99;
    EXPECT_EQ(conv::atomoney(c.text, c.picture, &m, 8), c.result) << c.text;
    EXPECT_EQ(conv::atoreal(c.text, c.picture, &r, 8), c.result) << c.text;
    if (c.result >= 0) {
      EXPECT_DOUBLE_EQ(m, c.money) << c.text;
      EXPECT_DOUBLE_EQ(r, c.real) << c.text;
    }
  }
  double m;
  // 24 digits fit the digit buffer; moving the point past them does not.
  EXPECT_EQ(conv::atomoney("999999999999999999999999", "###", &m, 8), -3);
  EXPECT_EQ(conv::atoreal("999999999999999999999999", "###", &m, 8), 24);
  // The moved text counts its point, not a zero put in front of it.
  EXPECT_EQ(conv::atoreal(".12345678901234567890123", "###", &m, 8), 24);
  EXPECT_DOUBLE_EQ(m, 0.12345678901234567890123);
  // These 23 digits hold two decimals, so the point only moves to their end. The text two calls
  // below has one decimal and needs a zero added, which makes 24 digits and gives -3.
  EXPECT_EQ(conv::atomoney("123456789012345678901.23", "###", &m, 8), 24);
  EXPECT_DOUBLE_EQ(m, 12345678901234567890123.0);
  EXPECT_EQ(conv::atomoney("1234567890123456789012.3", "###", &m, 8), -3);
  // Both readers store a double, so size 4 is refused although the text is good.
  EXPECT_EQ(conv::atomoney("12.34", "###", &m, 4), -3);
  EXPECT_EQ(conv::atoreal("12.34", "###", &m, 4), -3);
  EXPECT_DOUBLE_EQ(conv::atomoney("12.34"), 1234);
  EXPECT_DOUBLE_EQ(conv::atoreal("-1,234.5"), -1234.5);
  // A second decimal point makes the text unreadable, and the short form turns that into 0.
  EXPECT_DOUBLE_EQ(conv::atoreal("1,2.3.4"), 0.0);
  ASSERT_EQ(conv::fcountry("39"), 0);
  EXPECT_DOUBLE_EQ(conv::atomoney("12,6"), 12.6);  // scale 0: the fraction stays
  EXPECT_DOUBLE_EQ(conv::atoreal("-1.234,5"), -1234.5);
  // In this set the point separates thousands, so this is a whole amount and not 1.234.
  EXPECT_DOUBLE_EQ(conv::atomoney("1.234"), 1234);
  EXPECT_EQ(conv::atomoney(",12345678901234567890123", "###", &m, 8), 24);
  EXPECT_DOUBLE_EQ(m, 0.12345678901234567890123);
  EXPECT_EQ(conv::atolong("-1.234.567"), -1234567);
  int32_t v;
  // The count of 16 is made up of six blanks, the sign and nine characters of number.
  EXPECT_EQ(conv::atolong("      -1.234.567", "-###,###,###,##0", &v, 4), 16);
  EXPECT_EQ(v, -1234567);
}

// Moving the point of a scanned number by the money scale, in both
// directions (a negative scale makes a unit worth 10, 100 ... currency).
TEST_F(FromTextTest, ScaleShifts) {
  // A positive shift moves the point right and appends zeros where digits run out, as in "12.3" by
  // 2; a negative one moves it left and puts zeros in front, as in "5" by -3, which is 0.005. A
  // lone point or an empty text counts as 0.
  struct {
    const char* digits;
    int shift;
    double value;
  } const cases[] = {
      {"12.34", 2, 1234},  {"12.3", 2, 1230},   {"12.", 2, 1200},   {"12", 2, 1200},
      {".5", 2, 50},       {"12.34", 0, 12.34}, {"1234.", -2, 12.34}, {"5", -3, 0.005},
      {".", 2, 0},         {"", 0, 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that the rows expecting 0 really store it.
    double v = -1;
    ASSERT_EQ(conv::detail::shifted_value(c.digits, c.shift, 0, &v), 0) << c.digits;
    EXPECT_DOUBLE_EQ(v, c.value) << c.digits << " by " << c.shift;
  }
  double v;
  EXPECT_EQ(conv::detail::shifted_value("123456789012345678901234", 1, 0, &v), -3);
  // A shift this far needs many more digits than there is room for, so both directions report -3
  // instead of giving a huge or a zero value.
  EXPECT_EQ(conv::detail::shifted_value("12", 30000, 0, &v), -3);
  EXPECT_EQ(conv::detail::shifted_value("12", -30000, 0, &v), -3);
  // The third argument is the sign: 12.5 moved by one place is 125, and the 1 makes it negative.
  ASSERT_EQ(conv::detail::shifted_value("12.5", 1, 1, &v), 0);
  EXPECT_DOUBLE_EQ(v, -125);
}

}  // namespace
