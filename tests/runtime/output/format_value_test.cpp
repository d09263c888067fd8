// format_value and format_using: field texts by type, width, precision and
// picture, with the built-in country set 01.
#include "output/format_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "conv/conv.h"
#include "values/money_scale.h"

namespace output_test {
namespace {

// The type code is taken as given, which lets the tables below pass codes such as 11 and 12 that
// belong to no known type.
Value num(int16_t type, double x) { return number_value(type, x); }
Value str(const char* s) { return string_value(s); }

// The has_ flags keep an absent width or precision apart from one of 0: an absent precision leaves
// a text whole, while one of 0 or less cuts it to nothing.
struct FieldCase {
  const char* name;
  Value v;
  bool has_width;
  int width;
  bool has_precision;
  int precision;
  std::string expected;
};

class FormatValueTest : public ::testing::Test {
 protected:
  // The expected words, dates and separators, such as yes, 03/15/90 and the comma in 1,234, hold
  // for the formats in force after this reset.
  void SetUp() override { conv::fcreset(); }
};

// A positive width puts text and booleans at the left but numbers at the right; a negative one
// turns this round. The width is a minimum and never cuts, except that fields stop at 255
// characters. Precision cuts text, booleans and dates, rounds reals and leaves integers alone. It
// is applied before the padding: abcdef with precision 2 and width 3 becomes ab and one blank.
TEST_F(FormatValueTest, FieldTexts) {
  const FieldCase cases[] = {
      {"string width 6", str("abc"), true, 6, false, 0, "abc   "},
      {"string width -6", str("abc"), true, -6, false, 0, "   abc"},
      {"integer width 5", num(ValueType::Integer, 42), true, 5, false, 0, "   42"},
      {"integer width -5", num(ValueType::Integer, 42), true, -5, false, 0, "42   "},
      {"long integer", num(ValueType::LongInteger, 70000), false, 0, false, 0, "70000"},
      {"text longer than width", str("abcdef"), true, 3, false, 0, "abcdef"},
      {"precision cuts text", str("abcdef"), true, 3, true, 2, "ab "},
      {"precision beyond text", str("ab"), false, 0, true, 5, "ab"},
      {"negative precision is 0", str("abc"), true, 2, true, -4, "  "},
      {"integer ignores precision", num(ValueType::Integer, 42), false, 0, true, 1, "42"},
      {"real precision -3 is 0", num(ValueType::Real, 3.7), false, 0, true, -3, "4"},
      {"real precision 2", num(ValueType::Real, 2.345), true, 7, true, 2, "   2.35"},
      {"real no precision", num(ValueType::Real, 12.5), false, 0, false, 0, "12.5"},
      {"boolean", num(ValueType::Boolean, 1), true, 5, false, 0, "yes  "},
      {"boolean cut", num(ValueType::Boolean, 0), false, 0, true, 1, "n"},
      {"date", num(ValueType::Date, conv::mdytodt(3, 15, 1990)), false, 0, false, 0, "03/15/90"},
      {"date precision 3", num(ValueType::Date, conv::mdytodt(3, 15, 1990)), false, 0, true, 3, "03/"},
      {"time", num(ValueType::Time, 13 * 3600 + 30 * 60 + 5 + 1), false, 0, false, 0, "13:30:05"},
      {"no value", num(ValueType::None, 0), true, 3, false, 0, "   "},
      // No conversion writes an infinity: the field is its width of blanks.
      {"infinite real", num(ValueType::Real, HUGE_VAL), true, 5, false, 0, "     "},
      {"infinite money", num(ValueType::Money, -HUGE_VAL), true, -4, false, 0, "    "},
      {"real of 15 decimals", num(ValueType::Real, 0.123456789012345), false, 0, false, 0, "0.123456789012345"},
      {"real of 16 digits", num(ValueType::Real, 12345678901234.56), false, 0, false, 0, "12,345,678,901,234.6"},
      {"negative real with commas", num(ValueType::Real, -1234567.25), true, 14, false, 0, " -1,234,567.25"},
      {"unknown type code", num(12, 5), false, 0, false, 0, ""},
      {"null text", str(nullptr), true, 2, false, 0, "  "},
      {"width beyond 255", str("x"), true, 1000, false, 0, "x" + std::string(254, ' ')},
      {"width beyond -255", str("x"), true, -1000, false, 0, std::string(254, ' ') + "x"},
  };
  for (const FieldCase& c : cases) {
    // Both numbers go in as Real values whatever the type of the field, and negative ones keep
    // their sign.
    const Value w = num(ValueType::Real, c.width);
    const Value p = num(ValueType::Real, c.precision);
    char out[kFieldChars + 1];
    // A null pointer stands for a width or precision that was not given.
    const int n = format_value(c.v, c.has_width ? &w : nullptr, c.has_precision ? &p : nullptr, out);
    // The string is built from the returned length, so a wrong count fails here even if the
    // characters are right; the end mark is checked on its own below.
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.expected) << c.name;
    EXPECT_EQ(out[n], '\0') << c.name;
  }
}

TEST_F(FormatValueTest, TextLongerThanTheFieldIsCutTo255) {
  const std::string long_text(400, 'a');
  char out[kFieldChars + 1];
  const Value v = str(long_text.c_str());
  EXPECT_EQ(format_value(v, nullptr, nullptr, out), 255);
  // Reading up to the NUL also proves that it stands directly behind character 255.
  EXPECT_EQ(std::string(out), std::string(255, 'a'));
}

// The expected text comes from moneytoa with the current money picture, so the test does not
// depend on how that picture looks.
TEST_F(FormatValueTest, MoneyUsesTheMoneyPictureWithItsScale) {
  // With a factor of 2 the stored 123456 means 1234.56; under another scale the amount would be a
  // different one.
  ASSERT_TRUE(set_money_scale_factor(2));
  char out[kFieldChars + 1];
  const Value v = num(ValueType::Money, 123456);  // 1234.56
  const int n = format_value(v, nullptr, nullptr, out);
  char expected[100];
  const int m = conv::moneytoa(123456, conv::fcmoney(), expected, sizeof expected, -1);
  ASSERT_GT(m, 0);
  std::string e(expected, static_cast<size_t>(m));
  // The picture may pad its number with blanks in front, while a money field without a width
  // starts at its first character.
  e.erase(0, e.find_first_not_of(' '));
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), e);
}

// Unlike a plain field, a number keeps the full length of its picture: 1234.5 under the ten
// characters of ###,##0.00 gets two leading blanks. A number that does not fit gives an empty
// text, as 100000 does under ##. Strings and booleans pass the picture by.
TEST_F(FormatValueTest, UsingFormats) {
  struct UsingCase { const char* name; Value v; const char* format; std::string expected; } cases[] = {
      {"string ignores format", str("abc"), "###", "abc"},
      {"integer picture", num(ValueType::Integer, 100000), "###,###", "100,000"},
      {"real picture keeps leading blanks", num(ValueType::Real, 1234.5), "###,##0.00", "  1,234.50"},
      {"date pattern", num(ValueType::Date, conv::mdytodt(3, 15, 1990)), "dd.mm.yyyy", "15.03.1990"},
      {"boolean prints the country word", num(ValueType::Boolean, 1), "###", "yes"},
      {"no value prints nothing", num(ValueType::None, 0), "###", ""},
      {"unknown type prints nothing", num(11, 3), "###", ""},
      {"integer too wide for picture", num(ValueType::Integer, 100000), "##", ""},
  };
  for (const UsingCase& c : cases) {
    char buf[kUsingBytes];
    const Value f = str(c.format);
    // The result is read through the returned pointer and not from buf.
    EXPECT_EQ(std::string(format_using(c.v, f, buf)), c.expected) << c.name;
  }
}

// A text field is the text cut by the precision and padded with blanks to
// the width on the side the justification leaves, for every length of
// text, width and precision around the sizes its copies treat apart.
TEST_F(FormatValueTest, TextFieldsOfEveryLengthWidthAndPrecision) {
  // All 62 characters differ, so a copy that is shifted, repeated or short by one cannot match by
  // chance.
  const std::string source = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t length = 0; length <= 40; ++length) {
    const std::string text = source.substr(0, length);
    for (int width = -40; width <= 40; ++width) {
      // The steps run from -1 to 41, one past the longest text. Here -1 means no precision and
      // leaves the text whole, whereas format_value takes a negative precision as 0.
      for (int precision = -1; precision <= 41; precision += 3) {
        std::string expected = precision >= 0 && static_cast<size_t>(precision) < text.size()
                                   ? text.substr(0, static_cast<size_t>(precision))
                                   : text;
        const size_t field = static_cast<size_t>(width < 0 ? -width : width);
        // Without this test the unsigned subtraction would wrap round for a text longer than its
        // field.
        if (expected.size() < field) {
          const std::string pad(field - expected.size(), ' ');
          // For abcde with width -8 and precision 2, the text is cut to ab and six blanks go in
          // front.
          expected = width < 0 ? pad + expected : expected + pad;
        }
        char out[kFieldChars + 1];
        // The filler makes a blank or end mark that was never written show up, instead of passing
        // on bytes left from an earlier round.
        std::memset(out, '#', sizeof out);
        const int n = format_text_field(text, width, precision, out);
        ASSERT_EQ(std::string(out, static_cast<size_t>(n)), expected)
            << "length " << length << " width " << width << " precision " << precision;
        ASSERT_EQ(out[n], '\0');
      }
    }
  }
}

}  // namespace
}  // namespace output_test
