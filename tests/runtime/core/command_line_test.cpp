// parse_command_line and the built-in settings: options, their numbers, the
// order in which later options win, and the file arguments.
#include "command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Parsed {
  RunSettings settings;
  CommandLine cl;
};

Parsed parse(std::vector<const char*> args) {
  std::vector<char*> argv{const_cast<char*>("zar")};
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  Parsed p{};
  // Options are applied on top of the built-in settings, so these come first; sort_choice starts
  // at 1 so that a single -c shows as 0.
  read_configuration_settings(p.settings);
  p.settings.sort_choice = 1;
  p.cl = parse_command_line(static_cast<int>(argv.size()), argv.data(), p.settings);
  return p;
}

TEST(Settings, BuiltInDefaults) {
  RunSettings s{};
  read_configuration_settings(s);
  EXPECT_EQ(s.page_length, 66);
  EXPECT_EQ(s.page_width, 80);
  EXPECT_EQ(s.first_line, 4);
  EXPECT_EQ(s.last_line, 63);
  EXPECT_EQ(s.max_pages, -1);
  EXPECT_EQ(s.skip_pages, 0);
  EXPECT_EQ(s.no_output, 0);
}

// -l sets the page length and also the last line, three less: 60 gives 57, and no digits give 0
// and -3. -b sets only the last line, and its value survives only when it comes after -l.
TEST(CommandLine, PageLengthAndLastLineInOrder) {
  struct Case {
    std::vector<const char*> args;
    int length, last;
  } cases[] = {
      {{"-l60", "r"}, 60, 57},
      {{"-b50", "-l60", "r"}, 60, 57},
      {{"-l60", "-b50", "r"}, 60, 50},
      {{"-l", "r"}, 0, -3},
      {{"-l70", "-l40", "r"}, 40, 37},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.settings.page_length, c.length);
    EXPECT_EQ(p.settings.last_line, c.last);
    EXPECT_STREQ(p.cl.ifile, "r");
  }
}

TEST(CommandLine, NumericOptions) {
  Parsed p = parse({"-w", "-t7", "-P-1", "-S3", "-d", "-v", "-c", "r", "out"});
  EXPECT_EQ(p.settings.page_width, 0);  // no digits give 0
  EXPECT_EQ(p.settings.first_line, 7);
  EXPECT_EQ(p.settings.max_pages, -1);
  EXPECT_EQ(p.settings.skip_pages, 3);
  EXPECT_EQ(p.settings.trace, 1);
  EXPECT_EQ(p.settings.verbose, 1);
  EXPECT_EQ(p.settings.sort_choice, 0);
  EXPECT_STREQ(p.cl.ifile, "r");
  EXPECT_STREQ(p.cl.pfile, "out");
  EXPECT_FALSE(p.cl.usage_error);
}

TEST(CommandLine, SortChoiceToggles) {
  EXPECT_EQ(parse({"-c", "-c", "r"}).settings.sort_choice, 1);
  EXPECT_EQ(parse({"-c", "-c", "-c", "r"}).settings.sort_choice, 0);
}

// -s takes the following argument as its value, so r is still the input file; with nothing
// following, it is a usage error.
TEST(CommandLine, StandardInputSelectionTakesTheNextArgument) {
  Parsed p = parse({"-s", "cust", "r"});
  EXPECT_STREQ(p.settings.stdin_selection, "cust");
  EXPECT_STREQ(p.cl.ifile, "r");
  EXPECT_TRUE(parse({"r", "-s"}).cl.pfile != nullptr);  // after ifile it is the output file
  EXPECT_TRUE(parse({"-s"}).cl.usage_error);
}

// The first argument that is no option ends option reading, so -d here names the output file. A
// third file argument, or none at all, is a usage error.
TEST(CommandLine, OptionsStopAtTheFirstNonOption) {
  Parsed p = parse({"r", "-d"});
  EXPECT_EQ(p.settings.trace, 0);
  EXPECT_STREQ(p.cl.pfile, "-d");
  EXPECT_TRUE(parse({"a", "b", "c"}).cl.usage_error);
  EXPECT_TRUE(parse({}).cl.usage_error);
}

// Reading skips leading blanks, takes one sign and stops at the first character that is no digit;
// the result is cut to 16 bits. So 65537 gives 1, 32768 gives -32768, and 99999999999 has the low
// word 0xE7FF, which is -6145.
TEST(CommandLine, OptionNumberReadsLikeTheDecimalConversion) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"60", 60},   {"  42x", 42},  {"+7", 7},        {"-12", -12}, {"", 0},
               {"x5", 0},    {"- 5", 0},     {"65536", 0},     {"65537", 1}, {"32768", -32768},
               {"\t9", 9},   {"007", 7},     {"99999999999", static_cast<int16_t>(99999999999ll & 0xFFFF)}};
  for (const Case& c : cases) EXPECT_EQ(option_number(c.text), c.value) << c.text;
}

}  // namespace
