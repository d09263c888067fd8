// Randomized differential tests of the conversions' quick ways against their
// general ways: fmtnum_plain (and its parts, fmtnum_zones) against
// fmtnum_general, the country's pictures in place against copies of them,
// short_digits15 against rounded_digits15, and subfield against
// escaped_subfield. Each test runs
// from a fixed seed, printed with every difference.
#include "conv/conv.h"
#include "conv/convint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kSeed = 20261222;

// A picture: plain ones (those fmtnum_plain takes) half of the time, built
// from their parts, and otherwise any mix of picture characters.
std::string random_picture(std::mt19937& rng) {
  auto pick = [&](const char* set) { return set[rng() % std::strlen(set)]; };
  std::string p;
  if (rng() % 2 == 0) {
    if (rng() % 2) p += '-';
    const int n = 1 + static_cast<int>(rng() % 16);
    for (int i = 0; i < n; ++i) p += pick("###,0");
    if (rng() % 2) {
      p += '.';
      const int z = static_cast<int>(rng() % 5);
      for (int i = 0; i < z; ++i) p += '0';
      if (rng() % 3 == 0) p += pick("5#");
    }
    // Now and then one character that makes it another kind of picture.
    if (rng() % 8 == 0) p.insert(rng() % (p.size() + 1), 1, pick("-$x.,\\#05"));
    return p;
  }
  const int n = static_cast<int>(rng() % 14);
  for (int i = 0; i < n; ++i) p += pick("#0,.-$5x\\ *");
  return p;
}

std::string random_digits(std::mt19937& rng) {
  std::string d;
  switch (rng() % 5) {
    case 0: d = "000000000000000"; break;
    case 1: d = std::string(1 + rng() % 15, '9'); break;
    case 2: d = ""; break;
    default: {
      const int n = 1 + static_cast<int>(rng() % 15);
      for (int i = 0; i < n; ++i) d += static_cast<char>('0' + rng() % 10);
      if (d[0] == '0') d[0] = '1';
      break;
    }
  }
  if (rng() % 4 == 0) d.append(rng() % 6, '0');
  return d;
}

TEST(QuickWayTest, PlainPicturesGiveWhatTheGeneralWayGives) {
  std::mt19937 rng(kSeed);
  int plain = 0;
  const char* const countries[] = {"01", "39"};
  std::string recent[8];
  for (int round = 0; round < 60000; ++round) {
    ASSERT_EQ(conv::fcountry(countries[round % 2]), 0);
    // A third of the rounds reuse a recent picture, as reports do, so that
    // pictures are met again after they were read.
    if (round < 8 || rng() % 3 != 0) recent[round % 8] = random_picture(rng);
    const std::string pic = recent[rng() % 8];
    const std::string digits = random_digits(rng);
    const int decpos = static_cast<int>(rng() % 36) - 18;
    const int negative = static_cast<int>(rng() % 2);
    const int precision = static_cast<int>(rng() % 9) - 2;
    const int size = rng() % 4 == 0 ? static_cast<int>(rng() % 24) : 100;
    char quick[100], general[100];
    const int q = conv::detail::fmtnum_plain(pic.c_str(), quick, size, digits.c_str(), decpos, negative, precision);
    const int g =
        conv::detail::fmtnum_general(pic.c_str(), general, size, digits.c_str(), decpos, negative, precision);
    const int f = conv::fmtnum(pic.c_str(), general, size, digits.c_str(), decpos, negative, precision);
    const std::string where = "seed " + std::to_string(kSeed) + " round " + std::to_string(round) + ": picture \"" +
                              pic + "\" digits \"" + digits + "\" decpos " + std::to_string(decpos) + " negative " +
                              std::to_string(negative) + " precision " + std::to_string(precision) + " size " +
                              std::to_string(size);
    ASSERT_EQ(f, g) << where;
    // The zones read beforehand and the digits counted beforehand give what
    // fmtnum_plain gives.
    // The count may leave out trailing 0s.
    conv::detail::PlainPicture zones;
    if (conv::detail::read_known(pic.c_str(), &zones)) {
      char counted[100];
      size_t count = digits.size();
      if (rng() % 2)
        while (count > 0 && digits[count - 1] == '0') --count;
      const int z = conv::detail::fmtnum_zones(pic.c_str(), zones, counted, size, digits.c_str(),
                                               static_cast<int>(count), decpos, negative, precision);
      ASSERT_EQ(z, q) << where;
      if (z >= 0) {
        ASSERT_STREQ(counted, quick) << where;
      }
    } else {
      ASSERT_EQ(q, conv::detail::kNotPlain) << where;
    }
    if (q == conv::detail::kNotPlain) continue;
    ++plain;
    ASSERT_EQ(q, g) << where;
    ASSERT_STREQ(quick, general) << where;
  }
  // The plain pictures must have been met often enough to mean something.
  EXPECT_GT(plain, 10000);
}

// Plain pictures longer than a field, of digit positions alone or with
// commas and decimals, are left to the general way and come out as it
// gives them, at every length around the field's.
TEST(QuickWayTest, PlainPicturesLongerThanAFieldTakeTheGeneralWay) {
  const char* const shapes[] = {"0", "#", "#,##0", "##0.00", "-###0.005"};
  for (const char* shape : shapes)
    for (int length = conv::detail::kFieldMax - 3; length <= 300; length += length < 60 ? 1 : 60) {
      std::string pic = shape;
      while (static_cast<int>(pic.size()) < length) pic.insert(pic[0] == '-' ? 1 : 0, "#");
      char quick[400] = "", general[400] = "";
      const int q = conv::fmtnum(pic.c_str(), quick, sizeof quick, "123456789", 9, 1, -1);
      const int g = conv::detail::fmtnum_general(pic.c_str(), general, sizeof general, "123456789", 9, 1, -1);
      ASSERT_EQ(q, g) << pic;
      if (q >= 0) {
        ASSERT_STREQ(quick, general) << pic;
      }
      conv::detail::PlainPicture zones;
      if (length > conv::detail::kFieldMax) {
        EXPECT_FALSE(conv::detail::read_known(pic.c_str(), &zones)) << pic;
      }
    }
}

// A whole count of units at any scale, written straight from the count,
// gives what the count's digits give; where the quick way declines, the
// digits' way is left to decide.
TEST(QuickWayTest, WholeCountsGiveWhatTheirDigitsGive) {
  std::mt19937_64 rng(kSeed);
  const char* const countries[] = {"01", "39"};
  int taken = 0;
  for (int round = 0; round < 60000; ++round) {
    ASSERT_EQ(conv::fcountry(countries[round % 2]), 0);
    std::mt19937 prng(static_cast<uint32_t>(rng()));
    const std::string pic = random_picture(prng);
    conv::detail::PlainPicture zones;
    if (!conv::detail::read_known(pic.c_str(), &zones)) continue;
    uint64_t units;
    switch (rng() % 5) {
      case 0: units = 0; break;
      case 1: units = rng() % 1000; break;
      case 2: {
        static constexpr uint64_t kEdges[] = {9, 10, 99, 100, 999999, 1000000, 999999999999999ULL,
                                              1000000000000000ULL, 123456789012345ULL};
        units = kEdges[rng() % 9];
        break;
      }
      default: units = rng() % (uint64_t{1} << (rng() % 51)); break;
    }
    const int scale = rng() % 3 == 0 ? static_cast<int>(rng() % 18) - 1 : static_cast<int>(rng() % 4);
    const int negative = static_cast<int>(rng() % 2);
    const int size = rng() % 4 == 0 ? static_cast<int>(rng() % 24) : 100;
    std::string digits = units == 0 ? "" : std::to_string(units);
    const int decpos = static_cast<int>(digits.size()) - scale;
    char quick[100], slow[100];
    const int q = conv::detail::fmtnum_whole(pic.c_str(), zones, quick, size, units, scale, negative);
    if (q == conv::detail::kNotPlain) continue;
    const int z = conv::detail::fmtnum_zones(pic.c_str(), zones, slow, size, digits.c_str(), -1, decpos, negative, -1);
    const std::string where = "seed " + std::to_string(kSeed) + " round " + std::to_string(round) + ": picture \"" +
                              pic + "\" units " + std::to_string(units) + " scale " + std::to_string(scale) +
                              " negative " + std::to_string(negative) + " size " + std::to_string(size);
    ASSERT_EQ(q, z) << where;
    ASSERT_STREQ(quick, slow) << where;
    ++taken;
  }
  EXPECT_GT(taken, 3000);
  conv::fcreset();
}

// longtoa and moneytoa, with their quick way for whole numbers, give what
// their digits' way gave before it, for every kind of picture, value, size
// and precision, in both built-in countries.
int digits_way_money(double value, const char* picture, char* buf, int size, int precision) {
  conv::detail::SignPicture store;
  const conv::detail::SignPicture* pic;
  char digits[16];
  int decpos;
  const int count = conv::detail::picture_digits(value, picture, &store, &pic, digits, &decpos);
  if (count < 0) return count;
  decpos -= conv::detail::country().scale;
  if (decpos < -15 || decpos > 15) return -3;
  return conv::detail::fmtnum_sign(*pic, buf, size, digits, count, decpos, value < 0.0 ? 1 : 0, precision);
}

int digits_way_long(int32_t value, const char* picture, char* buf, int size) {
  conv::detail::SignPicture store;
  const conv::detail::SignPicture& pic = conv::detail::sign_picture(picture, value < 0 ? -1 : value > 0, &store);
  if (pic.length < 0) return -4;
  const std::string magnitude = value == 0 ? "" : std::to_string(value < 0 ? -int64_t{value} : int64_t{value});
  const int n = static_cast<int>(magnitude.size());
  return conv::detail::fmtnum_sign(pic, buf, size, magnitude.c_str(), n, n, value < 0 ? 1 : 0, -1);
}

TEST(QuickWayTest, WholeNumbersPrintAsTheirDigitsDo) {
  std::mt19937_64 rng(kSeed + 1);
  const char* const countries[] = {"01", "39"};
  const std::vector<std::string> fixed = {"-##########0.00", "-###,###,###,##0.00", "-##########0", "#######0",
                                          "-#############0.00", "#,##0.00;(#,##0.00);nil", "-#0.00;;zero", "0",
                                          "##.##", "###.0005", "#.#", "$#,##0.00-", "0000", "-,,#,0.000#"};
  int whole = 0;
  for (int round = 0; round < 80000; ++round) {
    ASSERT_EQ(conv::fcountry(countries[round % 2]), 0);
    std::string pic;
    if (rng() % 3 == 0) {
      std::mt19937 prng(static_cast<uint32_t>(rng()));
      pic = random_picture(prng);
      if (rng() % 4 == 0) pic += ";" + random_picture(prng);
    } else {
      pic = fixed[rng() % fixed.size()];
    }
    const char* picture = pic.c_str();
    if (rng() % 6 == 0) picture = rng() % 2 ? conv::fcmoneypic() : conv::fclongpic();
    double v;
    switch (rng() % 6) {
      case 0: v = static_cast<double>(static_cast<int64_t>(rng() % 2000000001) - 1000000000); break;
      case 1: v = rng() % 2 ? 0.0 : -0.0; break;
      case 2: v = static_cast<double>(static_cast<int64_t>(rng() % (uint64_t{1} << 51))) * (rng() % 2 ? 1 : -1); break;
      case 3: {
        static constexpr double kEdges[] = {999999999999999.0, 1e15, -1e15, 1e15 + 2, 0.5, -0.5, 1e300, -99.0,
                                            100.0, 9999999.0, -100000000000.0};
        v = kEdges[rng() % 11];
        break;
      }
      case 4: v = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 8.0; break;
      default: {
        const uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
    }
    const int precision = rng() % 3 == 0 ? static_cast<int>(rng() % 6) - 2 : -1;
    const int size = rng() % 4 == 0 ? static_cast<int>(rng() % 24) : 100;
    const int32_t n = rng() % 2 ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 20001) - 10000;
    const std::string where = "seed " + std::to_string(kSeed + 1) + " round " + std::to_string(round) +
                              ": picture \"" + picture + "\" value " + std::to_string(v) + " long " +
                              std::to_string(n) + " precision " + std::to_string(precision) + " size " +
                              std::to_string(size);
    char now[100], before[100];
    const int m = conv::moneytoa(v, picture, now, size, precision);
    ASSERT_EQ(m, digits_way_money(v, picture, before, size, precision)) << where;
    if (m >= 0) {
      ASSERT_STREQ(now, before) << where;
      if (v == std::floor(v)) ++whole;
    }
    const int l = conv::longtoa(n, picture, now, size);
    ASSERT_EQ(l, digits_way_long(n, picture, before, size)) << where;
    if (l >= 0) {
      ASSERT_STREQ(now, before) << where;
    }
  }
  EXPECT_GT(whole, 15000);
  conv::fcreset();
}

// The country's own pictures, known by their address and read once per set,
// give what the same pictures give as texts of the caller's, through
// changes of the set (the two sets differ in their money picture, point and
// thousands separator).
TEST(QuickWayTest, CountryPicturesInPlaceGiveWhatTheirCopiesGive) {
  std::mt19937_64 rng(kSeed);
  const char* const countries[] = {"01", "39"};
  for (int round = 0; round < 40000; ++round) {
    if (rng() % 50 == 0) {
      if (rng() % 4 == 0) {
        conv::fcreset();
      } else {
        ASSERT_EQ(conv::fcountry(countries[rng() % 2]), 0);
      }
    }
    double v;
    switch (rng() % 4) {
      case 0: v = static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / 100.0; break;
      case 1: v = 0.0; break;
      case 2: v = static_cast<double>(static_cast<int64_t>(rng() % 2001) - 1000); break;
      default: {
        const uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
    }
    const int precision = static_cast<int>(rng() % 6) - 1;
    const int size = rng() % 4 == 0 ? static_cast<int>(rng() % 24) : 100;
    const int32_t n = static_cast<int32_t>(rng());
    const std::string real = conv::fcreal(), money = conv::fcmoney(), integer = conv::fclong();
    char in_place[100], copied[100];
    const std::string where = "seed " + std::to_string(kSeed) + " round " + std::to_string(round);
    std::memset(in_place, 'x', sizeof in_place);
    std::memset(copied, 'x', sizeof copied);
    ASSERT_EQ(conv::realtoa(v, conv::fcrealpic(), in_place, size, precision),
              conv::realtoa(v, real.c_str(), copied, size, precision))
        << where;
    ASSERT_EQ(std::memcmp(in_place, copied, sizeof in_place), 0) << where;
    ASSERT_EQ(conv::moneytoa(v, conv::fcmoneypic(), in_place, size, precision),
              conv::moneytoa(v, money.c_str(), copied, size, precision))
        << where;
    ASSERT_EQ(std::memcmp(in_place, copied, sizeof in_place), 0) << where;
    ASSERT_EQ(conv::longtoa(n, conv::fclongpic(), in_place, size), conv::longtoa(n, integer.c_str(), copied, size))
        << where;
    ASSERT_EQ(std::memcmp(in_place, copied, sizeof in_place), 0) << where;
  }
  conv::fcreset();
}

// The sub-fields of a report's own pictures are kept by their text: a
// picture gives the same text whatever was formatted before it, from
// whatever place it is read, and a buffer whose text changes gives the new
// picture's text.
TEST(QuickWayTest, KeptPicturesGiveWhatAFreshReadingGives) {
  std::mt19937 rng(kSeed);
  std::vector<std::string> pictures = {"-##########0.00", "#,##0.00;(#,##0.00);nil", "0", "#0.5",
                                       "$#,##0", "-#0.00;;zero"};
  for (int i = 0; i < 6; ++i) pictures.push_back(random_picture(rng) + ";" + random_picture(rng));
  const double values[] = {-1234.5, 0.0, 98765.4321, -0.004, 7.0};
  // First, each picture from a buffer of its own, one after another.
  std::vector<std::string> first;
  for (const std::string& pic : pictures)
    for (double v : values) {
      char out[100];
      const int n = conv::moneytoa(v, pic.c_str(), out, sizeof out, -1);
      const int m = conv::longtoa(static_cast<int32_t>(v), pic.c_str(), out + 50, 50);
      first.push_back(std::to_string(n) + (n > 0 ? std::string(out, n) : "") + "|" + std::to_string(m) +
                      (m > 0 ? std::string(out + 50, m) : ""));
    }
  // Then in a random order, each from one buffer whose text is changed in
  // place.
  char place[200];
  for (int round = 0; round < 2000; ++round) {
    const size_t p = rng() % pictures.size(), k = rng() % 5;
    std::strcpy(place, pictures[p].c_str());
    char out[100];
    const int n = conv::moneytoa(values[k], place, out, sizeof out, -1);
    const int m = conv::longtoa(static_cast<int32_t>(values[k]), place, out + 50, 50);
    const std::string got = std::to_string(n) + (n > 0 ? std::string(out, n) : "") + "|" + std::to_string(m) +
                            (m > 0 ? std::string(out + 50, m) : "");
    ASSERT_EQ(got, first[p * 5 + k]) << "picture '" << pictures[p] << "' round " << round;
  }
}

TEST(QuickWayTest, ShortDigitsAreTheRoundedDigits) {
  std::mt19937_64 rng(kSeed);
  int short_ones = 0;
  for (int round = 0; round < 200000; ++round) {
    double v;
    switch (round % 4) {
      case 0: {  // a decimal of up to 15 digits and up to 15 decimals
        const uint64_t whole = rng() % 1000000000000000ULL >> (rng() % 50);
        v = static_cast<double>(whole) / std::pow(10.0, static_cast<double>(rng() % 17));
        break;
      }
      case 1: {  // any bit pattern of a finite double
        const uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) v = 1.5;
        break;
      }
      case 2:  // a neighbour of such a decimal
        v = std::nextafter(static_cast<double>(rng() % 100000000) / 1000.0, rng() % 2 ? 0.0 : 1e300);
        break;
      default:  // a half-way case of the 15th digit and its neighbours
        v = (static_cast<double>(rng() % 1000000000000000ULL) + 0.5) / std::pow(10.0, static_cast<double>(rng() % 16));
        if (rng() % 2) v = std::nextafter(v, rng() % 2 ? 0.0 : 1e300);
        break;
    }
    if (rng() % 2) v = -v;
    char quick[16], rounded[16];
    int qpos = 0, rpos = 0;
    if (!conv::detail::short_digits15(v, quick, &qpos)) continue;
    ++short_ones;
    conv::detail::rounded_digits15(v, rounded, &rpos);
    char shown[40];
    std::snprintf(shown, sizeof shown, "%.17g", v);
    ASSERT_STREQ(quick, rounded) << "seed " << kSeed << " round " << round << ": " << shown;
    ASSERT_EQ(qpos, rpos) << "seed " << kSeed << " round " << round << ": " << shown;
    // The counted form: the same digits, all 0 after the count.
    char counted[16];
    int cpos = 0;
    const int count = conv::detail::counted_digits15(v, counted, &cpos);
    ASSERT_STREQ(counted, rounded) << "seed " << kSeed << " round " << round << ": " << shown;
    ASSERT_EQ(cpos, rpos) << "seed " << kSeed << " round " << round << ": " << shown;
    ASSERT_TRUE(count >= 0 && count <= 15) << shown;
    ASSERT_EQ(std::string(counted + count), std::string(static_cast<size_t>(15 - count), '0')) << shown;
  }
  EXPECT_GT(short_ones, 40000);
}

TEST(QuickWayTest, SubfieldGivesWhatTheEscapedWayGives) {
  std::mt19937 rng(kSeed);
  for (int round = 0; round < 50000; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 60);
    const char* set = round % 2 ? "#0,.-" : "#0;\\a";
    for (int i = 0; i < n; ++i) text += set[rng() % 5];
    const int field = static_cast<int>(rng() % 5);
    char quick[conv::detail::kFieldMax + 1], escaped[conv::detail::kFieldMax + 1];
    const int q = conv::detail::subfield(text.c_str(), field, quick);
    const int e = conv::detail::escaped_subfield(text.c_str(), field, escaped);
    ASSERT_EQ(q, e) << "seed " << kSeed << " round " << round << ": \"" << text << "\" " << field;
    if (q >= 0) {
      ASSERT_STREQ(quick, escaped) << "seed " << kSeed << " round " << round << ": \"" << text << "\"";
    }
  }
}

// datetoa's kept steps of number patterns against the walk of the whole
// pattern: dates at the calendar's edges and at random, patterns of number
// tokens, plain characters and now and then something that is not (names,
// bad tokens, backslashes, sub-fields), every buffer size from 0 to 12 and
// a large one. More than four patterns in turn keep replacing the kept ones.
TEST(QuickWayTest, DatetoaGivesWhatTheWalkGives) {
  std::mt19937 rng(kSeed);
  std::vector<int32_t> dates = {-1, 0, 1, 2, 59, 60, 61, 365, 366, 36524, 36525, 36890, 73049, 73050,
                                146097, 730000, 2932896, 2932897, 3652059, 2147483647};
  for (int i = 0; i < 300; ++i) dates.push_back(static_cast<int32_t>(rng() % 3000000));
  std::vector<std::string> patterns = {"mm/dd/yyyy", "dd.mm.yy", "d m yy", "yyyymmdd", "mM/Dd/YyYy", "yy", "yyyy",
                                       "y", "yyy", "yyyyy", "ddd", "mmmm d, yyyy", "mm\\/dd", "mm;dd", "mm/dd;",
                                       "d;m", "; ", " dd ", "dd  mm", "dddd", std::string(40, 'd'),
                                       std::string(40, '.'), "mmyy" + std::string(36, '-'), "d\\"};
  for (int i = 0; i < 200; ++i) {
    std::string p;
    const int n = static_cast<int>(rng() % 14);
    for (int k = 0; k < n; ++k) p += "dmy/.- ;\\DMYx"[rng() % 14];
    patterns.push_back(p);
  }
  int compared = 0;
  for (size_t pi = 0; pi < patterns.size(); ++pi) {
    for (int32_t date : dates) {
      for (int size : {0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 60, 299}) {
        char quick[320], walked[320];
        std::memset(quick, '#', sizeof quick);
        std::memset(walked, '#', sizeof walked);
        const int q = conv::datetoa(date, patterns[pi].c_str(), quick, size);
        const int w = conv::detail::datetoa_walked(date, patterns[pi].c_str(), walked, size);
        ASSERT_EQ(q, w) << "\"" << patterns[pi] << "\" date " << date << " size " << size;
        if (q >= 0) {
          ASSERT_EQ(std::string(quick, static_cast<size_t>(q) + 1), std::string(walked, static_cast<size_t>(w) + 1))
              << "\"" << patterns[pi] << "\" date " << date << " size " << size;
        }
        ++compared;
      }
    }
    // Now and then the first pattern again, from the kept steps.
    if (pi % 5 == 4) {
      char quick[320], walked[320];
      ASSERT_EQ(conv::datetoa(40000, patterns[0].c_str(), quick, 60),
                conv::detail::datetoa_walked(40000, patterns[0].c_str(), walked, 60));
      ASSERT_STREQ(quick, walked);
    }
  }
  EXPECT_GT(compared, 100000);

  // A prepared pattern gives what its text gives, and what the walk gives.
  for (size_t pi = 0; pi < patterns.size(); ++pi) {
    conv::DateFormat prepared;
    ASSERT_EQ(conv::datefmt(patterns[pi].c_str(), &prepared), 0) << patterns[pi];
    for (int32_t date : dates) {
      for (int size : {-1, 0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 60, 199, 299}) {
        char by_text[320], by_prepared[320];
        const int t = conv::datetoa(date, patterns[pi].c_str(), by_text, size);
        const int p = conv::datetoa(date, prepared, by_prepared, size);
        ASSERT_EQ(p, t) << "\"" << patterns[pi] << "\" date " << date << " size " << size;
        if (p >= 0) {
          ASSERT_STREQ(by_prepared, by_text) << "\"" << patterns[pi] << "\" date " << date << " size " << size;
        }
      }
    }
  }
  conv::DateFormat prepared;
  EXPECT_EQ(conv::datefmt(std::string(41, 'd').c_str(), &prepared), -4);
  EXPECT_FALSE(prepared.ready);
  EXPECT_EQ(conv::datefmt(nullptr, &prepared), -4);
  char buf[64];
  EXPECT_EQ(conv::datetoa(40000, prepared, buf, 60), -4);
}

// moneytoa and longtoa by a prepared picture give what they give by its
// text, for every kind of picture, value, size and precision, through
// changes of the country set.
TEST(QuickWayTest, PreparedPicturesGiveWhatTheirTextsGive) {
  std::mt19937_64 rng(kSeed + 2);
  const char* const countries[] = {"01", "39"};
  std::vector<std::string> pictures = {"-##########0.00", "-###,###,###,##0.00", "-##########0", "#######0",
                                       "-#############0.00", "#,##0.00;(#,##0.00);nil", "-#0.00;;zero", "0",
                                       "##.##", "###.0005", "#.#", "$#,##0.00-", "0000", "-,,#,0.000#", "",
                                       ";", "\\;x", "mm/dd/yyyy", std::string(63, '#'), "x\\"};
  for (int i = 0; i < 40; ++i) {
    std::mt19937 prng(static_cast<uint32_t>(rng()));
    pictures.push_back(random_picture(prng) + (i % 3 == 0 ? ";" + random_picture(prng) : ""));
  }
  std::vector<conv::NumberFormat> prepared(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    ASSERT_EQ(conv::numfmt(pictures[i].c_str(), &prepared[i]), 0) << pictures[i];
    ASSERT_TRUE(prepared[i].ready);
  }
  for (int round = 0; round < 60000; ++round) {
    if (round % 500 == 0) {
      ASSERT_EQ(conv::fcountry(countries[(round / 500) % 2]), 0);
    }
    const size_t k = rng() % pictures.size();
    double v;
    switch (rng() % 5) {
      case 0: v = static_cast<double>(static_cast<int64_t>(rng() % 2000000001) - 1000000000); break;
      case 1: v = rng() % 2 ? 0.0 : -0.0; break;
      case 2: v = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 8.0; break;
      case 3: v = static_cast<double>(static_cast<int64_t>(rng() % (uint64_t{1} << 52))); break;
      default: {
        const uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
    }
    const int precision = rng() % 3 == 0 ? static_cast<int>(rng() % 6) - 2 : -1;
    const int size = rng() % 4 == 0 ? static_cast<int>(rng() % 24) : 200;
    const int32_t n = rng() % 2 ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 20001) - 10000;
    const std::string where = "round " + std::to_string(round) + ": picture \"" + pictures[k] + "\" value " +
                              std::to_string(v) + " long " + std::to_string(n) + " precision " +
                              std::to_string(precision) + " size " + std::to_string(size);
    char by_text[200], by_prepared[200];
    const int m = conv::moneytoa(v, prepared[k], by_prepared, size, precision);
    ASSERT_EQ(m, conv::moneytoa(v, pictures[k].c_str(), by_text, size, precision)) << where;
    if (m >= 0) {
      ASSERT_STREQ(by_prepared, by_text) << where;
    }
    const int l = conv::longtoa(n, prepared[k], by_prepared, size);
    ASSERT_EQ(l, conv::longtoa(n, pictures[k].c_str(), by_text, size)) << where;
    if (l >= 0) {
      ASSERT_STREQ(by_prepared, by_text) << where;
    }
  }
  conv::NumberFormat too_long;
  EXPECT_EQ(conv::numfmt(std::string(64, '#').c_str(), &too_long), -4);
  EXPECT_FALSE(too_long.ready);
  char buf[64];
  EXPECT_EQ(conv::moneytoa(1.0, too_long, buf, 64, -1), -4);
  EXPECT_EQ(conv::longtoa(1, too_long, buf, 64), -4);
  conv::fcreset();
}

}  // namespace

namespace {

// longtoa's text by picture without its leading blanks: what a report field
// of an integer shows, the general way.
std::string trimmed_longtoa(int32_t value, const char* picture, int* status) {
  char buf[100];
  *status = conv::longtoa(value, picture, buf, sizeof buf);
  if (*status <= 0) return "";
  std::string t(buf, static_cast<size_t>(*status));
  return t.substr(std::min(t.find_first_not_of(' '), t.size()));
}

int32_t random_long(std::mt19937_64& rng) {
  static constexpr int32_t kEdges[] = {0, 1, -1, 9, -9, 10, -10, 999, 1000, -1000, 999999, 1000000,
                                       2147483647, -2147483647 - 1, -2147483647, 123456789, -100000};
  switch (rng() % 4) {
    case 0: return kEdges[rng() % (sizeof kEdges / sizeof kEdges[0])];
    case 1: return static_cast<int32_t>(rng());
    default: return static_cast<int32_t>(rng() % 200001) - 100000;
  }
}

}  // namespace

TEST(QuickWayTest, WholeShapesAreReadOnlyFromThePicturesTheyName) {
  struct Case {
    const char* picture;
    bool ok;
    int positions;
    bool grouped;
  };
  const Case cases[] = {
      {"-##########0", true, 11, false}, {"-##,###,###,###,##0", true, 14, true}, {"-0", true, 1, false},
      {"-#,##0", true, 4, true},         {"-###,##0", true, 6, true},             {"-,##0", false, 0, false},
      {"-#,#,##0", false, 0, false},     {"-##,##0,", false, 0, false},           {"-##0,##0", false, 0, false},
      {"-####,##0", false, 0, false},    {"-#,,##0", false, 0, false},            {"##0", false, 0, false},
      {"-#0.00", false, 0, false},       {"-##0;(##0)", false, 0, false},         {"-#00", false, 0, false},
      {"-", false, 0, false},            {"", false, 0, false},                   {"-#0#", false, 0, false},
      {"--#0", false, 0, false},         {"-$#0", false, 0, false},
  };
  for (const Case& c : cases) {
    const conv::detail::WholeShape shape = conv::detail::read_whole_shape(c.picture);
    EXPECT_EQ(shape.ok, c.ok) << c.picture;
    if (!c.ok) continue;
    EXPECT_EQ(shape.positions, c.positions) << c.picture;
    EXPECT_EQ(shape.grouped, c.grouped) << c.picture;
  }
  EXPECT_FALSE(conv::detail::read_whole_shape(nullptr).ok);
  EXPECT_FALSE(conv::detail::read_whole_shape(("-" + std::string(60, '#') + "0").c_str()).ok);
}

// The text written straight from the value by a picture of the countries'
// shape is longtoa's text less its leading blanks, for random pictures of
// that shape and near it, both separators, small buffers and every kind of
// value; where it declines, longtoa decides.
TEST(QuickWayTest, WholeShapeTextIsLongtoasTextTrimmed) {
  std::mt19937_64 rng(kSeed + 7);
  int quick = 0;
  for (int round = 0; round < 60000; ++round) {
    std::string pic = "-";
    const int positions = 1 + static_cast<int>(rng() % 14);
    const bool grouped = rng() % 2;
    for (int k = positions - 1; k >= 0; --k) {
      pic += k == 0 ? '0' : '#';
      if (grouped && k > 0 && k % 3 == 0) pic += ',';
    }
    if (rng() % 5 == 0) {
      std::mt19937 prng(static_cast<uint32_t>(rng()));
      pic = rng() % 2 ? random_picture(prng) : pic.insert(1 + rng() % (pic.size() - 1), 1, ",#0-."[rng() % 5]);
    }
    const char thousands = ",. \0"[rng() % 4];
    const int32_t value = random_long(rng);
    const int size = rng() % 5 == 0 ? static_cast<int>(rng() % 16) : 100;
    const std::string where = "seed " + std::to_string(kSeed + 7) + " round " + std::to_string(round) +
                              ": picture \"" + pic + "\" value " + std::to_string(value) + " size " +
                              std::to_string(size) + " thousands " + std::to_string(thousands);
    const conv::detail::WholeShape shape = conv::detail::read_whole_shape(pic.c_str());
    char buf[100];
    const int n = conv::detail::whole_shape_text(shape, thousands, value, buf, size);
    if (n == conv::detail::kNotPlain) continue;
    ++quick;
    ASSERT_TRUE(shape.ok) << where;
    // The general way, with the same separator in the country set.
    char picture[100];
    std::snprintf(picture, sizeof picture, "%s", pic.c_str());
    ASSERT_LT(n, size) << where;
    int status;
    ASSERT_EQ(conv::fcountry(thousands == '.' ? "39" : "01"), 0);
    if (thousands != ',' && thousands != '.') {
      // The built-in sets separate by ',' or '.': compare with a grouped
      // text whose separators are then replaced.
      std::string expect = trimmed_longtoa(value, picture, &status);
      for (char& c : expect)
        if (c == ',') c = thousands;
      expect.erase(std::remove(expect.begin(), expect.end(), '\0'), expect.end());
      ASSERT_EQ(std::string(buf, static_cast<size_t>(n)), expect) << where;
    } else {
      ASSERT_EQ(std::string(buf, static_cast<size_t>(n)), trimmed_longtoa(value, picture, &status)) << where;
    }
    ASSERT_GT(status, 0) << where;
  }
  EXPECT_GT(quick, 20000);
  conv::fcreset();
}

// The country's integer picture, through changes of the set.
TEST(QuickWayTest, TrimmedLongtoaIsTheCountrysLongtoaWithoutBlanks) {
  std::mt19937_64 rng(kSeed + 8);
  const char* const countries[] = {"01", "39"};
  for (int round = 0; round < 20000; ++round) {
    if (round % 100 == 0) {
      ASSERT_EQ(conv::fcountry(countries[(round / 100) % 2]), 0);
    }
    const int32_t value = random_long(rng);
    const int size = rng() % 5 == 0 ? static_cast<int>(rng() % 16) : 100;
    char now[100], before[100];
    const int n = conv::longtoa_trimmed(value, now, size);
    const int m = conv::longtoa(value, conv::fclongpic(), before, size);
    const std::string where = "round " + std::to_string(round) + " value " + std::to_string(value) + " size " +
                              std::to_string(size);
    if (m <= 0) {
      ASSERT_EQ(n, m) << where;
      continue;
    }
    std::string expect(before, static_cast<size_t>(m));
    expect = expect.substr(std::min(expect.find_first_not_of(' '), expect.size()));
    ASSERT_EQ(std::string(now, static_cast<size_t>(n)), expect) << where;
    ASSERT_EQ(now[n], '\0') << where;
  }
  conv::fcreset();
}
