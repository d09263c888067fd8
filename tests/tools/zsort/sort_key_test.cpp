// The key comparison of zsort in process: numbers read as a numeric sort
// reads them, fields found as "^" separates them, and the prefix code that
// must never disagree with the comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sort_key.h"

namespace zsort {
namespace {

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int compare_numbers(const std::string& a, const std::string& b) {
  return sign(compare_decimals(read_decimal(a.data(), a.data() + a.size()), read_decimal(b.data(), b.data() + b.size())));
}

struct NumberCase {
  const char* a;
  const char* b;
  int order;  // sign of a compared with b
};

TEST(ZsortNumbers, CompareAsANumericSortReadsThem) {
  const NumberCase cases[] = {
      {"1", "2", -1},          {"10", "9", 1},           {"-1", "1", -1},        {"-10", "-9", -1},
      {"0", "-0", 0},          {"-", "0", 0},            {"", "0", 0},           {"abc", "0", 0},
      {"+5", "0", 0},          {" 3", "3", 0},           {"\t4", "4", 0},        {"\r2", "0", 0},
      {"1.", "1", 0},          {".5", "0.5", 0},         {"-.5", "-0.50", 0},    {"1.50", "1.5", 0},
      {"007", "7", 0},         {"1,234.00", "1", 0},     {"12000.00", "999.00", 1}, {"1e5", "1", 0},
      {"0.001", "0.0009", 1},  {"-0.001", "-0.0009", -1}, {"5-", "5", 0},         {"- 5", "0", 0},
      {"1.2.3", "1.2", 0},     {"99999999999999999999999", "99999999999999999999998", 1},
      {"-0.0", "0", 0},        {"-.0", "", 0},           {".", "0", 0},          {"-1", "", -1},
      {"1 ", "1", 0},          {"0.5", "", 1},           {"  -2", "-1", -1},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(compare_numbers(c.a, c.b), c.order) << "'" << c.a << "' against '" << c.b << "'";
    EXPECT_EQ(compare_numbers(c.b, c.a), -c.order) << "'" << c.b << "' against '" << c.a << "'";
  }
}

TEST(ZsortFields, AreSeparatedByCaretsAndMissingOnesAreEmpty) {
  const std::string line = "ab^^c d^e";
  const char* begin = line.data();
  const char* end = begin + line.size();
  const char* expected[] = {"ab", "", "c d", "e", "", ""};
  for (uint32_t f = 0; f < 6; ++f) {
    FieldSpan s = find_field(begin, end, f);
    EXPECT_EQ(std::string(s.begin, s.end), expected[f]) << "field " << f;
  }
}

TEST(ZsortCompare, KeysInListOrderEachAscendingOrDescending) {
  struct Case {
    std::string a, b;
    KeyList keys;
    int order;
  };
  const Case cases[] = {
      {"b^1", "a^2", {{0, false, false}}, 1},
      {"b^1", "a^2", {{1, true, false}}, -1},
      {"b^1", "a^2", {{1, true, true}}, 1},
      {"a^1", "a^2", {{0, false, false}, {1, true, true}}, 1},
      {"a^10", "a^9", {{0, false, false}, {1, false, false}}, -1},  // text: "10" before "9"
      {"a", "a ", {{0, false, false}}, -1},                        // shorter first
      {"a", "a ", {{0, false, true}}, 1},
      {"a^x", "a", {{1, false, false}}, 1},  // a missing field is empty
      {"\xff", "a", {{0, false, false}}, 1},  // bytes are unsigned
      {"x^1^2", "y^1^2", {{2, true, false}, {1, true, false}}, 0},
      {"b", "a", {}, 1},  // no keys: the whole line
  };
  for (const Case& c : cases) {
    int got = sign(compare_lines(c.a.data(), c.a.data() + c.a.size(), c.b.data(), c.b.data() + c.b.size(), c.keys));
    EXPECT_EQ(got, c.order) << c.a << " against " << c.b;
  }
}

// Random key texts made of the characters that matter to the code and the
// comparison: digits, signs, points, blanks, byte 0, byte 255, "^".
std::string random_line(std::mt19937_64& rng) {
  static const char kChars[] = {'0', '1', '9', '-', '.', ' ', '\t', '^', 'a', '\0', '\xff', '\x01', '+', '5'};
  std::string s;
  size_t n = rng() % 40;
  for (size_t i = 0; i < n; ++i) s += kChars[rng() % sizeof kChars];
  return s;
}

KeyList random_keys(std::mt19937_64& rng) {
  KeyList keys;
  size_t n = rng() % 4;
  for (size_t i = 0; i < n; ++i) keys.push_back({uint32_t(rng() % 4), rng() % 2 == 0, rng() % 2 == 0});
  return keys;
}

// At every depth the code's bytes agree with the comparison: of two lines
// whose codes agree before that depth, the one with the lower prefix sorts
// first, and equal whole prefixes mean equal keys.
TEST(ZsortPrefix, NeverDisagreesWithTheComparison) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 2000; ++round) {
      KeyList keys = random_keys(rng);
      std::string a = random_line(rng), b = rng() % 4 == 0 ? a.substr(0, rng() % (a.size() + 1)) : random_line(rng);
      const char* ae = a.data() + a.size();
      const char* be = b.data() + b.size();
      int order = sign(compare_lines(a.data(), ae, b.data(), be, keys));
      for (size_t skip = 0; skip <= 4 * kPrefixBytes; skip += kPrefixBytes) {
        LinePrefix pa = line_prefix(a.data(), ae, keys, skip), pb = line_prefix(b.data(), be, keys, skip);
        int by_prefix = compare_prefixes(pa, pb);
        if (by_prefix != 0) {
          ASSERT_EQ(by_prefix, order) << "seed " << seed << " round " << round << " skip " << skip;
          break;
        }
        if (pa.whole && pb.whole) {
          ASSERT_EQ(order, 0) << "seed " << seed << " round " << round << " skip " << skip;
          break;
        }
      }
    }
  }
}

// Numbers with more integer digits than one byte counts, both signs, both
// orders: the prefix (at each depth) and the comparison agree.
TEST(ZsortPrefix, AgreesOnNumbersOfManyDigits) {
  std::vector<std::string> numbers;
  for (size_t digits : {1, 200, 254, 255, 256, 300}) {
    for (const char* sign : {"", "-"}) {
      numbers.push_back(sign + std::string(digits, '9'));
      numbers.push_back(sign + ("1" + std::string(digits - 1, '0')));
      numbers.push_back(sign + std::string(digits, '9') + ".5");
    }
  }
  for (bool reverse : {false, true}) {
    KeyList keys{{0, true, reverse}};
    for (const std::string& a : numbers)
      for (const std::string& b : numbers) {
        const char* ae = a.data() + a.size();
        const char* be = b.data() + b.size();
        int order = sign(compare_lines(a.data(), ae, b.data(), be, keys));
        for (size_t skip = 0;; skip += kPrefixBytes) {
          LinePrefix pa = line_prefix(a.data(), ae, keys, skip), pb = line_prefix(b.data(), be, keys, skip);
          int by_prefix = compare_prefixes(pa, pb);
          if (by_prefix != 0) {
            ASSERT_EQ(by_prefix, order) << a << " against " << b;
            break;
          }
          if (pa.whole && pb.whole) {
            ASSERT_EQ(order, 0) << a << " against " << b;
            break;
          }
          ASSERT_LT(skip, 400u);
        }
      }
  }
}

}  // namespace
}  // namespace zsort

namespace zsort {
namespace {

// The first prefix of a line takes a road of its own: it must give the
// bytes the general road gives, for every key list and line.
TEST(ZsortPrefix, FirstPrefixIsTheGeneralRoadsPrefix) {
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 2000; ++round) {
      KeyList keys = random_keys(rng);
      std::string a = random_line(rng);
      const char* ae = a.data() + a.size();
      LinePrefix fast = line_prefix(a.data(), ae, keys), general = line_prefix_skipping(a.data(), ae, keys, 0);
      for (size_t i = 0; i < kPrefixWords; ++i) ASSERT_EQ(fast.word[i], general.word[i]) << "seed " << seed;
      ASSERT_EQ(fast.whole, general.whole) << "seed " << seed << " round " << round;
    }
  }
}

}  // namespace
}  // namespace zsort

namespace zsort {
namespace {

// The cursor goes on from the field it found before: in any order of
// fields asked for, it finds what a search from the line's start finds.
TEST(ZsortFields, CursorFindsWhatASearchFromTheStartFinds) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 5000; ++round) {
    std::string line = random_line(rng);
    const char* end = line.data() + line.size();
    FieldCursor cursor(line.data(), end);
    for (int ask = 0; ask < 6; ++ask) {
      const uint32_t n = uint32_t(rng() % 6);
      FieldSpan got = cursor.field(n), want = find_field(line.data(), end, n);
      ASSERT_EQ(got.begin, want.begin) << "round " << round << " field " << n;
      ASSERT_EQ(got.end, want.end) << "round " << round << " field " << n;
    }
  }
}

}  // namespace
}  // namespace zsort
