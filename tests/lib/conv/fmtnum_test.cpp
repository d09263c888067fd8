// Tests of fmtnum: every picture character, rounding, precision and sizes.
#include "conv/conv.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* picture;
  const char* digits;
  int decpos;
  int negative;
  int precision;
  int size;
  const char* expect;  // nullptr: expect the code
  int code;
};

std::string blanks(int n) { return std::string(n, ' '); }

class FmtnumTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(conv::fcountry("01"), 0); }
  void check(const Case& c) {
    char buf[300];
    std::memset(buf, 'X', sizeof buf);
    int r = conv::fmtnum(c.picture, buf, c.size, c.digits, c.decpos,
                         c.negative, c.precision);
    if (c.expect == nullptr) {
      EXPECT_EQ(r, c.code) << c.picture << " " << c.digits;
    } else {
      EXPECT_EQ(r, static_cast<int>(std::strlen(c.expect))) << c.picture;
      EXPECT_STREQ(buf, c.expect) << c.picture << " " << c.digits;
    }
    for (int i = c.size; i < static_cast<int>(sizeof buf); ++i)
      ASSERT_EQ(buf[i], 'X') << "wrote past size " << c.size;
  }
};

TEST_F(FmtnumTest, PictureTable) {
  const std::string b11 = blanks(11) + "1,234.50";
  const std::string b10 = blanks(10) + "-1,234.50";
  const std::string b15 = blanks(15) + "0.00";
  const std::string b4 = blanks(4) + "$5.00";
  const std::string pi = blanks(18) + "3.14";
  const Case cases[] = {
      {"-###,###,###,##0.00", "12345", 4, 0, -1, 50, b11.c_str(), 0},
      {"-###,###,###,##0.00", "12345", 4, 1, -1, 50, b10.c_str(), 0},
      {"-###,###,###,##0.00", "", 0, 0, -1, 50, b15.c_str(), 0},
      {"#,##0", "1234", 4, 0, -1, 50, "1,234", 0},
      {"#,##0", "12345", 5, 0, -1, 50, nullptr, -3},
      {"0##", "5", 1, 0, -1, 50, "005", 0},
      {"$#,##0.00", "5", 1, 0, -1, 50, b4.c_str(), 0},
      {"*###", "5", 1, 0, -1, 50, "**5", 0},
      {"(###)", "5", 1, 0, -1, 50, "((5)", 0},
      {"###-", "5", 1, 1, -1, 50, "  5-", 0},
      {"###-", "5", 1, 0, -1, 50, "  5 ", 0},
      {"##0.005", "12349", 1, 0, -1, 50, "  1.23", 0},
      {"##0.005", "1236", 1, 0, -1, 50, "  1.24", 0},
      {"##0.00#", "1239", 1, 0, -1, 50, "  1.23", 0},
      {"###.00", "5", 0, 0, -1, 50, "   .50", 0},
      {"-##,###,###,###,##0", "314159", 1, 0, 2, 50, pi.c_str(), 0},
      {"##0.00", "15", 1, 0, 4, 50, "  1.5000", 0},
      {"##0.00", "15", 1, 0, 0, 50, "  2", 0},
      {"##0.00", "99999", 1, 0, 2, 50, " 10.00", 0},
      {"#0", "12", 2, 0, -1, 3, "12", 0},
      {"#0", "12", 2, 0, -1, 2, nullptr, -3},
      // precision -1: the decimal 0s are a minimum
      {"##0.00", "5", -2, 0, -1, 50, "  0.005", 0},
      {"###", "314159", 1, 0, -1, 50, "  3.14159", 0},
      // a rounding carry with every digit significant still has room
      {"##0.00", "999999999999999", 1, 0, 2, 50, " 10.00", 0},
      {"##0.005", "995", 0, 0, -1, 50, "  1.00", 0},
      // half away from zero, negative too
      {"-##0.005", "125", 1, 1, -1, 50, "  -1.25", 0},
      {"-##0.05", "125", 1, 1, -1, 50, "  -1.3", 0},
      {"-##0.05", "124999", 1, 1, -1, 50, "  -1.2", 0},
      // numbers below the rounding place
      {"##0.005", "4", -2, 0, -1, 50, "  0.00", 0},
      {"##0.005", "5", -2, 0, -1, 50, "  0.01", 0},
      {"##0.005", "923", -2, 0, -1, 50, "  0.01", 0},
      // a floating sign next to the first digit shown, with no integer digit
      {"-###.00", "5", 0, 1, -1, 50, "   -.50", 0},
      {"-#.00", "5", 0, 0, -1, 50, "  .50", 0},
      // sign and currency not floating, and in the suffix
      {"-$###", "5", 1, 1, -1, 50, "-  $5", 0},
      {"###$", "5", 1, 0, -1, 50, "  5$", 0},
      {"\\-###", "5", 1, 0, -1, 50, "--5", 0},
      {"Total: ###", "42", 2, 0, -1, 50, "Total: 42", 0},
      {"##\\,#", "123", 3, 0, -1, 50, "12,3", 0},
      {"##0.00\\%", "5", 1, 0, -1, 50, "  5.00%", 0},
      {"##0\\", "5", 1, 0, -1, 50, nullptr, -4},
      // the rounding place is read after the point that ends the digits, so
      // a literal point in front of them does not hide the closing 5
      {"Nr. ###.005", "1236", 1, 0, -1, 50, "Nr.  1.24", 0},
      {"##0", "5", 1, 0, -1, 0, nullptr, -3},
      // a closing # or 5 ends the decimals whatever precision asks for
      {"#0.0#", "125", 1, 0, 9, 6, " 1.2", 0},
      {"#0.5", "125", 1, 0, 9, 5, " 1.", 0},
      {"#0.00", "125", 1, 0, 9, 50, " 1.250000000", 0},
      {"#0.00", "125", 1, 0, 9, 12, nullptr, -3},
      {"##0", "5x", 1, 0, -1, 50, nullptr, -3},
      // values at the edge of the picture's width (12 integer positions)
      {"-###,###,###,##0.00", "999999999999", 12, 1, -1, 50,
       "-999,999,999,999.00", 0},
      {"-###,###,###,##0.00", "1", 13, 1, -1, 50, nullptr, -3},
      {"-###,###,###,##0.00", "999999999999995", 12, 0, 2, 50, nullptr, -3},
      {"-###,###,###,##0.00", "999999999999994", 12, 0, 2, 50,
       " 999,999,999,999.99", 0},
      {"-###,###,###,##0.00", "1", -14, 0, -1, 50,
       "               0.000000000000001", 0},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(FmtnumTest, SizesThatJustFitAndJustOverflow) {
  // " 1,234.50" is 9 characters: size 10 fits, size 9 does not.
  const Case fit{"##,##0.00", "12345", 4, 0, -1, 10, " 1,234.50", 0};
  const Case over{"##,##0.00", "12345", 4, 0, -1, 9, nullptr, -3};
  check(fit);
  check(over);
  for (int size = 0; size < 9; ++size) {
    Case c = over;
    c.size = size;
    check(c);
  }
}

TEST_F(FmtnumTest, CountryThirtyNine) {
  ASSERT_EQ(conv::fcountry("39"), 0);
  const Case cases[] = {
      {"-###,###,###,##0", "1234567", 7, 1, -1, 50, "      -1.234.567", 0},
      {"$#,##0.00", "5", 1, 0, -1, 50, "    L.5,00", 0},
      {"##0.00", "15", 1, 0, -1, 50, "  1,50", 0},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
