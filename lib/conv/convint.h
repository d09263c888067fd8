// convint: helpers shared by the conversion sources; not part of the
// library's interface.
#pragma once

#include "conv/conv.h"

#include <cstdint>
#include <cstring>

namespace conv::detail {

// The current country set, after making sure a selection was tried. Library
// code reads settings here directly instead of through the copying
// accessors; the set does not change while a conversion runs.
const CountryFormat& country();

// Lengths of the current set's names (valid with the set that country()
// returned last).
struct NameLengths {
  uint8_t months[12], monabbr[12], days[7], dayabbr[7];
};
const NameLengths& name_lengths();

// The accessors' shared result area: a copy of one text, or of a list of
// texts with an array of pointers to them. Valid until the next call.
const char* result_text(const char* text);
const char* const* result_list(const char* first, int width, int count);

// Longest sub-field that fmtfield hands out, without its terminator.
constexpr int kFieldMax = 51;

// Copies sub-field n (from 1) of text into out (kFieldMax + 1 bytes), as
// fmtfield does. Returns its length, or -1 when missing, empty or too long.
int subfield(const char* text, int n, char* out);

// A bounded output: at most cap characters, then the terminating NUL. Every
// put reports false once the text would not fit, and nothing is written
// past buf[cap].
struct Out {
  char* buf;
  int cap;
  int len = 0;
  bool put(char c) {
    if (len >= cap) return false;
    buf[len++] = c;
    return true;
  }
  bool puts(const char* s) {
    for (; *s; ++s)
      if (!put(*s)) return false;
    return true;
  }
  // Decimal value, zero-padded (zero) or blank-padded to width.
  bool num(long v, int width, bool zero);
  // A value from 0 to 99 in two places ("%02d" or "%2d"); others as num.
  bool two(int v, bool zero) {
    if (v < 0 || v > 99) return num(v, 2, zero);
    if (len + 2 > cap) return false;
    buf[len++] = v >= 10 ? static_cast<char>('0' + v / 10) : zero ? '0' : ' ';
    buf[len++] = static_cast<char>('0' + v % 10);
    return true;
  }
  int finish() {
    buf[len] = '\0';
    return len;
  }
};

// Significant digits of a double, rounded to 15 decimal digits half away
// from zero: digits holds 15 characters and a NUL, *decpos is the position
// of the decimal point counted from the first digit (0.d1d2... x 10^decpos).
// Zero gives 15 "0"s and decpos 0. Not for infinities or NaN.
void digits15(double v, char* digits, int* decpos);

// Calendar: leap years and days per month (month 1 to 12).
inline bool leap_year(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
inline constexpr int kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30,
                                        31, 31, 30, 31, 30, 31};
inline int month_days(int y, int m) {
  return m == 2 && leap_year(y) ? 29 : kMonthDays[m];
}

// The number in digits (decimal digits and at most one ".") with its point
// moved shift places to the right (left when negative), as a double,
// negated when negative is set. -3 when the text would pass 24 characters.
int shifted_value(const char* digits, int shift, int negative, double* out);

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}
inline bool is_punct(char c) {
  return c > ' ' && c < 0x7f && !is_digit(c) && !is_alpha(c);
}
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Reads up to max decimal digits from text; *value gets their value (0 when
// there are none). Returns the number of digits read.
inline int read_digits(const char* text, int max, int* value) {
  int n = 0, v = 0;
  while (n < max && is_digit(text[n])) v = v * 10 + (text[n++] - '0');
  *value = v;
  return n;
}

// Length of the leading run of pattern characters, at most max, that equal
// letter regardless of case; a blank ends the run.
inline int token_length(const char* p, char letter, int max) {
  int n = 0;
  while (n < max && p[n] != ' ' && lower(p[n]) == letter) ++n;
  return n;
}

// The first name of list (count names) that text starts with in full,
// compared without regard to case: its index, or -1. Empty names never match.
int match_name(const char* text, const char (*names)[20], int count,
               int* length);
int match_abbr(const char* text, const char (*names)[4], int count,
               int* length);

}  // namespace conv::detail
