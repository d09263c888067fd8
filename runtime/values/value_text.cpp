// value_text: provisional stand-alone conversions (C locale, built-in
// country set 1), used until the library's conversions are wired in.
#include "values/value_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// Needs m in 1 to 12, since it indexes the table unchecked.
int month_days(int m, int y) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}
}  // namespace

int country_money_scale() {
  const char* k = std::getenv("ZAR_TEST_MONEY_SCALE");
  return k ? std::atoi(k) : 2;
}

// Reads leading decimal digits and ignores what follows, so "12abc" gives 12. A number outside 32
// bits gives 0, not the nearest limit.
int32_t text_as_long(const char* text) {
  char* end;
  errno = 0;
  long x = std::strtol(text, &end, 10);
  if (end == text || errno || x > INT32_MAX || x < INT32_MIN) return 0;
  return static_cast<int32_t>(x);
}

double text_as_real(const char* text) {
  char* end;
  double x = std::strtod(text, &end);
  return end == text ? 0.0 : x;
}

// Shifts the decimal point by the scale: with scale 2, "12.5" becomes 1250.
double text_as_money(const char* text) {
  double x = text_as_real(text);
  for (int k = country_money_scale(); k > 0; --k) x *= 10;
  return x;
}

int32_t text_as_date(const char* text) {
  int m, d, y, n = 0;
  if (std::sscanf(text, "%d/%d/%d%n", &m, &d, &y, &n) != 3 || n == 0) return 0;
  return date_from_mdy(m, d, y);
}

// Seconds may be left out and then count as 0. The added 1 makes midnight 1 and keeps 0 for "no
// time": 13:30:05 gives 48600 + 5 + 1 = 48606.
int32_t text_as_time(const char* text) {
  int h, m, s = 0;
  int got = std::sscanf(text, "%d:%d:%d", &h, &m, &s);
  if (got < 2 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return 0;
  return h * 3600 + m * 60 + s + 1;
}

int text_as_boolean(const char* text) {
  return text[0] == 'y' || text[0] == 'Y' ? 1 : 0;
}

int real_as_text(double x, char* buf, int size) {
  int n = std::snprintf(buf, size, "%.15g", x);
  // snprintf returns the length the full text needs, so n equal to size already means the last
  // character was lost to the terminator.
  return n < size ? n : -3;
}

int money_as_text(double scaled, char* buf, int size) {
  int n = std::snprintf(buf, size, "%.2f", scaled / 100);
  return n < size ? n : -3;
}

int long_as_text(int32_t x, char* buf, int size) {
  int n = std::snprintf(buf, size, "%d", x);
  return n < size ? n : -3;
}

int date_as_text(int32_t date, char* buf, int size) {
  int m, d, y;
  date_to_mdy(date, &m, &d, &y);
  if (date <= 0) return -5;
  // Years of the 1900s are written without the century, 1990 as 90; date_from_mdy adds 1900 to
  // years below 100, so they read back the same.
  int n = std::snprintf(buf, size, "%02d/%02d/%02d", m, d, y >= 1900 && y <= 1999 ? y - 1900 : y);
  return n < size ? n : -3;
}

int time_as_text(int32_t time, char* buf, int size) {
  if (time < 1 || time > 86400) return -5;
  int s = time - 1;
  int n = std::snprintf(buf, size, "%02d:%02d:%02d", s / 3600, s % 3600 / 60, s % 60);
  return n < size ? n : -3;
}

int boolean_as_text(int b, char* buf, int size) {
  int n = std::snprintf(buf, size, "%s", b ? "yes" : "no");
  return n < size ? n : -3;
}

// Day 1 is January 1, 1800.
int32_t date_from_mdy(int m, int d, int y) {
  if (m < 1 || m > 12) return 0;
  if (y < 100) y += 1900;
  if (y < 1800 || y > 2099) return 0;
  if (d < 1 || d > month_days(m, y)) return 0;
  int n = y - 1800;
  int32_t r = n * 365 + d;
  // Adds the leap days of the years before y. For 1990, n is 190: 189 / 4 = 47, plus 0, minus 1
  // for 1900, gives 46; March 15 is then 69350 + 15 + 46 + 59 = 69470.
  if (n > 0) r += (n - 1) / 4 + (n + 199) / 400 - (n - 1) / 100;
  for (int i = 1; i < m; ++i) r += month_days(i, y);
  return r;
}

void date_to_mdy(int32_t n, int* month, int* day, int* year) {
  if (n <= 0) {
    *month = *day = *year = 0;
    return;
  }
  int years = n / 365, days = n % 365;
  if (years > 0) days -= (years - 1) / 4 + (years + 199) / 400 - (years - 1) / 100;
  // Dividing by 365 can land a year too late once leap days are taken off. December 31, 1990 is
  // 69761: years 191 and days 46 - 46 = 0, so one step back gives day 365 of 1990.
  while (days <= 0) {
    --years;
    days += is_leap(1800 + years) ? 366 : 365;
  }
  int m = 1;
  while (m < 12 && month_days(m, 1800 + years) < days) days -= month_days(m++, 1800 + years);
  *month = m;
  *day = days;
  *year = years + 1800;
}

