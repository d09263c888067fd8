// Tests of the calendar: mdytodt, dttomdy and gmttodt, checked against a
// day count computed another way (days from the civil calendar by eras of
// 400 years, and a walk over every day).
#include "conv/conv.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Days since 1 March of year 0 in the proleptic Gregorian calendar,
// computed by 400-year eras (an algorithm unlike the library's).
int64_t civil_days(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

const int64_t kEpoch = civil_days(1800, 1, 1) - 1;  // date number 0

TEST(CalendarTest, KnownDates) {
  struct {
    int m, d, y;
    int32_t date;
  } const cases[] = {
      {1, 1, 1800, 1},      {12, 31, 1800, 365},   {1, 1, 1801, 366},
      {12, 31, 1999, 73048}, {2, 29, 2000, 73108}, {2, 29, 1900, 0},
      {12, 25, 87, 68659},  {12, 25, 1987, 68659}, {1, 1, 2100, 0},
      {1, 1, 150, 0},       {12, 31, 2099, 109573}, {2, 31, 1987, 0},
      {2, 29, 1987, 0},     {2, 29, 1988, 68725},  {4, 31, 1990, 0},
      {0, 1, 1990, 0},      {13, 1, 1990, 0},      {1, 0, 1990, 0},
      {1, 32, 1990, 0},     {2, 29, 1800, 0},      {12, 31, 1799, 0},
      {1, 1, 0, 36525},     {1, 1, -50, 18263},    {2, 29, 2096, 108172},
  };
  for (const auto& c : cases)
    EXPECT_EQ(conv::mdytodt(c.m, c.d, c.y), c.date)
        << c.m << "/" << c.d << "/" << c.y;
}

TEST(CalendarTest, SplitKnownDates) {
  int m, d, y;
  EXPECT_EQ(conv::dttomdy(365, &m, &d, &y), 1);
  EXPECT_EQ(m * 10000 + d * 100, 123100);
  EXPECT_EQ(y, 1800);
  EXPECT_EQ(conv::dttomdy(0, &m, &d, &y), 0);
  EXPECT_EQ(m + d + y, 0);
  EXPECT_EQ(conv::dttomdy(-5, &m, &d, &y), 0);
  EXPECT_EQ(m + d + y, 0);
  EXPECT_EQ(conv::dttomdy(109574, &m, &d, &y), 1);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(y, 2100);
}

// Every day from 1 January 1800 to 31 December 2099, walking the calendar
// one day at a time, in both directions and against the era computation.
TEST(CalendarTest, EveryDayOfTheSupportedYears) {
  static const int kLen[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int32_t date = 0;
  for (int y = 1800; y <= 2099; ++y) {
    const bool leap = y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
    for (int m = 1; m <= 12; ++m) {
      const int len = kLen[m] + (m == 2 && leap ? 1 : 0);
      for (int d = 1; d <= len; ++d) {
        ++date;
        ASSERT_EQ(conv::mdytodt(m, d, y), date) << m << "/" << d << "/" << y;
        ASSERT_EQ(civil_days(y, m, d) - kEpoch, date);
        int mm, dd, yy;
        ASSERT_EQ(conv::dttomdy(date, &mm, &dd, &yy), 1);
        ASSERT_EQ(mm, m);
        ASSERT_EQ(dd, d);
        ASSERT_EQ(yy, y);
      }
      EXPECT_EQ(conv::mdytodt(m, len + 1, y), 0);
    }
  }
  EXPECT_EQ(date, 109573);
}

// Beyond 2099 only dttomdy applies. The Gregorian calendar repeats every
// 400 years (146097 days), so one walk over the days of 1800 to 2199 gives
// the month, day and year of any date number.
struct Ymd {
  int16_t y;
  int8_t m, d;
};

const std::vector<Ymd>& four_centuries() {
  static const std::vector<Ymd> table = [] {
    static const int kLen[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::vector<Ymd> t;
    for (int y = 1800; y < 2200; ++y) {
      const bool leap = y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
      for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= kLen[m] + (m == 2 && leap ? 1 : 0); ++d)
          t.push_back({static_cast<int16_t>(y), static_cast<int8_t>(m), static_cast<int8_t>(d)});
    }
    return t;
  }();
  return table;
}

TEST(CalendarTest, SplitOverTheWholeRange) {
  const std::vector<Ymd>& table = four_centuries();
  ASSERT_EQ(table.size(), 146097u);
  const uint32_t seed = 20261222;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> any(1, INT32_MAX);
  auto check = [&](int32_t date) {
    const Ymd& e = table[(date - 1) % 146097];
    const int64_t y = e.y + 400 * static_cast<int64_t>((date - 1) / 146097);
    int mm, dd, yy;
    ASSERT_EQ(conv::dttomdy(date, &mm, &dd, &yy), 1);
    ASSERT_EQ(yy, y) << "date " << date << " seed " << seed;
    ASSERT_EQ(mm, e.m) << "date " << date << " seed " << seed;
    ASSERT_EQ(dd, e.d) << "date " << date << " seed " << seed;
  };
  for (int i = 0; i < 200000; ++i) check(any(rng));
  for (int32_t date = INT32_MAX; date > INT32_MAX - 1000; --date) check(date);
  for (int32_t date = 1; date < 1000; ++date) check(date);
}

TEST(CalendarTest, WeekdayOfTheFirstDateIsWednesday) {
  char buf[40];
  ASSERT_EQ(conv::fcountry("01"), 0);
  ASSERT_GT(conv::datetoa(1, "dddd", buf, 39), 0);
  EXPECT_STREQ(buf, "Wednesday");
  ASSERT_GT(conv::datetoa(68659, "dddd", buf, 39), 0);
  EXPECT_STREQ(buf, "Friday");
}

TEST(CalendarTest, ClockTimeToDateAndTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  int32_t date, time;
  conv::gmttodt(0, &date, &time);
  EXPECT_EQ(date, conv::mdytodt(1, 1, 1970));
  EXPECT_EQ(time, 1);
  conv::gmttodt(567388800 + 13 * 3600 + 5 * 60 + 9, &date, &time);  // 25 Dec 1987
  EXPECT_EQ(date, 68659);
  EXPECT_EQ(time, 13 * 3600 + 5 * 60 + 9 + 1);
  setenv("TZ", "EST5", 1);
  tzset();
  conv::gmttodt(567388800 + 3 * 3600, &date, &time);  // 22:00 the day before
  EXPECT_EQ(date, 68658);
  EXPECT_EQ(time, 22 * 3600 + 1);
  unsetenv("TZ");
  tzset();
}

}  // namespace
