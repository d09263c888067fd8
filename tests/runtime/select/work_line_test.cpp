// The work-file line: key texts by type, the separators, the record number.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "select/sort_command.h"
#include "select/sort_keys.h"
#include "select/work_block.h"
#include "select/work_line.h"
#include "select_image.h"

namespace {

std::string key_text(const Value& v, int width, bool bounded = true) {
  std::string out;
  if (!append_key_text(v, width, bounded, out)) return "<none>";
  return out;
}

Value text_value(int16_t type, const char* text) {
  Value v{type, 0, {}};
  value_set_text(v, text);
  return v;
}

TEST(WorkLine, KeyTextsByType) {
  // The next field follows with no zero byte between, so only the width keeps JONES out of the
  // key.
  char record[] = "SMITH     JONES";  // a char field of 10 and more after it
  EXPECT_EQ(key_text(text_value(ValueType::Char, record), 10), "SMITH     ");
  EXPECT_EQ(key_text(text_value(ValueType::Char, record), 3), "SMI");
  // There is no zero byte in this array, so the width of 4 has to end the text.
  char full[] = {'A', 'B', 'C', 'D', 'X', 'Y'};  // a string field of 4 that fills its width
  EXPECT_EQ(key_text(text_value(ValueType::String, full), 4), "ABCD");
  EXPECT_EQ(key_text(text_value(ValueType::String, "AB"), 4), "AB  ");
  // Unbounded, the width neither cuts nor pads and the text runs to its zero byte.
  EXPECT_EQ(key_text(text_value(ValueType::String, "LONGER TEXT"), 4, false), "LONGER TEXT");
  EXPECT_EQ(key_text(text_value(ValueType::String, nullptr), 3), "   ");
  // The fraction is cut toward zero: -12.9 gives -12, not -13.
  EXPECT_EQ(key_text(number_value(ValueType::Integer, -12.9), 2), "-12");
  EXPECT_EQ(key_text(number_value(ValueType::LongInteger, 70000), 4), "70000");
  EXPECT_EQ(key_text(number_value(ValueType::Date, 73050), 4), "73050");
  EXPECT_EQ(key_text(number_value(ValueType::Real, 2.5), 8), "2.5");
  // Large and small reals are written out without an exponent, which a numeric sort would not read
  // as part of the number.
  EXPECT_EQ(key_text(number_value(ValueType::Real, 1e21), 8), "1000000000000000000000");
  EXPECT_EQ(key_text(number_value(ValueType::Real, -0.000125), 8), "-0.000125");
  // 0.0 / 0.0 is NaN, which has no place in a numeric order and is written as 0.
  EXPECT_EQ(key_text(number_value(ValueType::Real, 0.0 / 0.0), 8), "0");
  EXPECT_EQ(key_text(number_value(ValueType::Boolean, 1), 1), "y");
  EXPECT_EQ(key_text(number_value(ValueType::Boolean, 0), 1), "n");
  EXPECT_EQ(key_text(Value{}, 4), "<none>");
}

TEST(WorkLine, MoneyIsWrittenAsAPlainAmount) {
  // Scale 2 (country 01): 12,000.00 sorts after 999.00 when read whole.
  EXPECT_EQ(key_text(number_value(ValueType::Money, 1200000), 8), "12000.00");
  EXPECT_EQ(key_text(number_value(ValueType::Money, 99900), 8), "999.00");
  EXPECT_EQ(key_text(number_value(ValueType::Money, -5), 8), "-0.05");
  // A fraction of the smallest unit is kept, not rounded: 1234.5 at scale 2 is 12.345.
  EXPECT_EQ(key_text(number_value(ValueType::Money, 1234.5), 8), "12.345");
  std::string out;
  append_plain_money(1234, 0, out);
  // With scale 0 there are no decimals and so no point either.
  EXPECT_EQ(out, "1234");
  out.clear();
  append_plain_money(-1234567, 3, out);
  EXPECT_EQ(out, "-1234.567");
}

// Each separator is replaced by exactly one blank, so the text keeps its length and a Char key its
// width.
TEST(WorkLine, SeparatorsInsideAKeyBecomeBlanks) {
  EXPECT_EQ(key_text(text_value(ValueType::String, "A^B\nC\rD"), 7), "A B C D");
  char record[] = {'X', '\n', '^', ' ', ' '};
  EXPECT_EQ(key_text(text_value(ValueType::Char, record), 5), "X    ");
}

TEST(WorkLine, LineHoldsTheKeysThenTheRecordNumberLast) {
  SelectImage b;
  int16_t name = b.field("name", 0, 0, ValueType::Char, 6);
  int16_t qty = b.field("qty", 0, 0, ValueType::Integer, 2);
  int16_t none = b.field("none", 0, 0, ValueType::None, 0);
  ReportImage& im = b.image();
  char record[] = "BOB   ";
  // The line is made from other_value; value is left unset in this test.
  value_set_text(*im.vars[name].other_value, record);
  value_set_number(*im.vars[qty].other_value, 17);
  SortKeyList keys{};
  keys.key[0] = SortKey{name, kSortAscending, nullptr};
  keys.key[1] = SortKey{qty, kSortDescending, nullptr};
  keys.count = 2;
  std::string line;
  append_work_line(im, 0, keys, 37, line);
  // Each key is followed by '^', and one more '^' stands before the record number, which leaves an
  // empty field between them. The direction of a key does not change its text.
  EXPECT_EQ(line, "BOB   ^17^^37\n");
  // A key of no value keeps its field, empty: the keys after it stay in
  // their own fields.
  keys.key[1] = SortKey{none, kSortAscending, nullptr};
  keys.key[2] = SortKey{qty, kSortDescending, nullptr};
  keys.count = 3;
  line.clear();
  append_work_line(im, 0, keys, 4, line);
  EXPECT_EQ(line, "BOB   ^^17^^4\n");
  keys.count = 0;
  line.clear();
  append_work_line(im, 0, keys, 2147483647, line);
  // Without keys only the extra '^' is left before the number, here the largest a 32-bit int
  // holds.
  EXPECT_EQ(line, "^2147483647\n");
}

struct CommandCase {
  bool library;
  // The first flag of each pair asks for a numeric key, written n, the second for a reversed one,
  // written r.
  std::vector<SortKeyOption> keys;
  const char* file;
  const char* line;
};

TEST(SortCommand, LinesForBothSortCommands) {
  // Both commands count fields from 0. zsort names the field alone, while sort gets a start and
  // the field to stop before, so the second key is -1nr for one and +1nr -2 for the other. The
  // file is input and output at once. A path with a blank, $ or quote goes in single quotes, with
  // a quote inside written as '\''. A leading '-' gets ./ before it, or the path would be read as
  // an option.
  const CommandCase cases[] = {
      {true, {{false, false}, {true, true}}, "WORK", "zsort -0 -1nr -o WORK WORK"},
      {false, {{false, false}, {true, true}}, "WORK", "sort '-t^' +0 -1 +1nr -2 -o WORK WORK"},
      {true, {{false, true}}, "/tmp/sA001234", "zsort -0r -o /tmp/sA001234 /tmp/sA001234"},
      {false, {{true, false}}, "/tmp/sA001234", "sort '-t^' +0n -1 -o /tmp/sA001234 /tmp/sA001234"},
      {true, {{false, false}}, "/tmp/my dir/sA1", "zsort -0 -o '/tmp/my dir/sA1' '/tmp/my dir/sA1'"},
      {true, {{false, false}}, "/t/$HOME'x/s", "zsort -0 -o '/t/$HOME'\\''x/s' '/t/$HOME'\\''x/s'"},
      {true, {{false, false}}, "-t/s", "zsort -0 -o ./-t/s ./-t/s"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(sort_command_line(c.library, c.keys, c.file), c.line) << c.line;
}

}  // namespace

namespace {

// No shell reads these words, so the blank and the '^' need no quotes. The ./ is still needed,
// because it is the command itself that would take -t/s for an option.
TEST(SortCommand, WordsAreTheLineUnquoted) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(sort_command_words(true, {{false, false}, {true, true}}, "/t/my dir/s"),
            (Words{"zsort", "-0", "-1nr", "-o", "/t/my dir/s", "/t/my dir/s"}));
  EXPECT_EQ(sort_command_words(false, {{true, false}}, "-t/s"),
            (Words{"sort", "-t^", "+0n", "-1", "-o", "./-t/s", "./-t/s"}));
}

TEST(WorkBlock, LinesAreWrittenWholeAndInOrderAcrossBlockBoundaries) {
  char name[] = "/tmp/work_block_testXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // The stream takes over the descriptor, so the fclose below closes both.
  std::FILE* out = fdopen(fd, "w");
  ASSERT_NE(out, nullptr);
  std::string block, expected;
  // Short lines, and lines far longer than a block.
  for (int i = 0; i < 200; ++i) {
    // Every seventh line has 300 letters, more than four blocks of 64, and the others 5, so block
    // boundaries fall at many places within lines.
    const std::string line = std::string(i % 7 == 0 ? 300 : 5, char('a' + i % 26)) + "^^" + std::to_string(i) + "\n";
    block += line;
    expected += line;
    // With a limit of 64 the flush may keep a rest shorter than that, which goes out with later
    // lines.
    EXPECT_TRUE(flush_work_block(out, block, 64));
    EXPECT_LT(block.size(), 64u);
  }
  // A limit of 0 writes the rest, however short it is.
  EXPECT_TRUE(flush_work_block(out, block, 0));
  EXPECT_TRUE(block.empty());
  ASSERT_EQ(std::fclose(out), 0);
  std::FILE* in = std::fopen(name, "rb");
  ASSERT_NE(in, nullptr);
  // One byte more than expected is asked for, so a file that came out too long fails the
  // comparison too.
  std::string got(expected.size() + 1, '\0');
  got.resize(std::fread(got.data(), 1, got.size(), in));
  std::fclose(in);
  unlink(name);
  EXPECT_EQ(got, expected);
}

TEST(WorkBlock, AFileThatTakesNothingIsReported) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  std::string block(100, 'x');
  // On /dev/full writing fails for lack of space, but stdio may hold the 100 bytes in its buffer
  // and fail only at the flush. Either call may therefore be the one to report it.
  EXPECT_FALSE(flush_work_block(full, block, 0) && std::fflush(full) == 0);
  // The block is emptied even when the write fails.
  EXPECT_TRUE(block.empty());
  std::fclose(full);
}

// The awkward lengths: fewer digits than the scale are filled with zeros, so 7 at scale 4 is
// 0.0007. -50 keeps its sign although the part before the point is 0, while -0.0 shows none. 1e20
// is beyond a 64-bit integer and must still come out digit by digit.
TEST(WorkLine, MoneyAmountsOfEveryLength) {
  struct Case {
    double scaled;
    int scale;
    const char* text;
  } cases[] = {{0, 2, "0.00"},          {-0.0, 2, "0.00"},        {5, 2, "0.05"},           {-50, 2, "-0.50"},       {100, 2, "1.00"},
               {123456789, 2, "1234567.89"}, {7, 4, "0.0007"}, {-123.25, 1, "-12.325"}, {1e20, 2, "1000000000000000000.00"}};
  for (const Case& c : cases) {
    std::string out;
    append_plain_money(c.scaled, c.scale, out);
    EXPECT_EQ(out, c.text) << c.scaled;
  }
}

}  // namespace

namespace {

// Whole numbers take a shorter road to their text; it must be the text of
// the general one, the shortest fixed form that reads back the same.
TEST(WorkLine, WholeNumbersHaveTheirShortestFixedForm) {
  // Values on both sides of 2^53, 9007199254740992, above which not every whole number is a
  // double, together with zeros, fractions and very large numbers.
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 123456.0, 9007199254740991.0, -9007199254740991.0,
                                9007199254740992.0, 9007199254740994.0, 1e17, 4503599627370497.0, 0.5, -2.5,
                                1e300, 123456.75};
  // A fixed seed gives the same 2000 values on every run.
  uint64_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Shifts of 11 to 50 leave at most 53 bits, so each conversion to double is exact, and the
    // sizes vary. Odd rounds give negative numbers.
    values.push_back(double(int64_t(seed >> (11 + i % 40))) * (i % 2 ? -1 : 1));
  }
  for (double x : values) {
    // The largest double has 309 digits before the point, so 400 characters hold any value used
    // here.
    char buf[400];
    // to_chars would write -0 for a negative zero, while append_plain_number writes 0.
    const double shown = x == 0.0 ? 0.0 : x;
    auto r = std::to_chars(buf, buf + sizeof buf, shown, std::chars_format::fixed);
    std::string out;
    append_plain_number(x, out);
    EXPECT_EQ(out, std::string(buf, r.ptr)) << x;
  }
}

}  // namespace

namespace {

// Separators are looked for eight bytes at a time: one at any place of a
// text of any length is still found and made a blank.
TEST(WorkLine, ASeparatorAnywhereInALongTextBecomesABlank) {
  // Lengths 1 to 40 with the separator at each place cover texts shorter than eight bytes, whole
  // groups of eight and the bytes left over at the end.
  for (size_t n = 1; n <= 40; ++n)
    for (size_t at = 0; at < n; ++at)
      for (char separator : {'\n', '\r', '^'}) {
        std::string text(n, 'a');
        text[at] = separator;
        std::string expected(n, 'a');
        expected[at] = ' ';
        // The width equals the length, so neither padding nor cutting can hide a wrong byte.
        EXPECT_EQ(key_text(text_value(ValueType::String, text.c_str()), static_cast<int>(n)), expected)
            << n << " " << at;
      }
  const std::string plain(40, 'z');
  EXPECT_EQ(key_text(text_value(ValueType::Char, plain.c_str()), 40), plain);
}

}  // namespace
