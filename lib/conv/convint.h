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
// The current set and the lengths of its names in one call.
const CountryFormat& country(const NameLengths** lengths);

// The accessors' shared result area: a copy of one text, or of a list of
// texts with an array of pointers to them. Valid until the next call.
const char* result_text(const char* text);
const char* const* result_list(const char* first, int width, int count);

// Longest sub-field that fmtfield hands out, without its terminator.
constexpr int kFieldMax = 51;

// Copies sub-field n (from 1) of text into out (kFieldMax + 1 bytes), as
// fmtfield does. Returns its length, or -1 when missing, empty or too long.
int subfield(const char* text, int n, char* out);
// subfield's way for any text; subfield takes a text without ";" and "\\"
// in one step.
int escaped_subfield(const char* text, int n, char* out);

// The sub-field of a number picture for a value of the given sign (below,
// equal to or above 0): 2 for negative values and 3 for zero, each falling
// back to 1, and 1 for positive values. Copied into out as by subfield;
// returns its length, or -1 when there is none.
inline int sign_subfield(const char* picture, int sign, char* out) {
  const int want = sign < 0 ? 2 : sign == 0 ? 3 : 1;
  const int n = subfield(picture, want, out);
  return n >= 0 || want == 1 ? n : subfield(picture, 1, out);
}

// fmtnum in two ways that give the same results: fmtnum_plain for the
// plain pictures of the country sets (an optional leading "-", digit
// positions and commas, "." and 0s closed by 5 or #), which returns
// kNotPlain for any other picture or whenever the text does not come out
// whole, and fmtnum_general for every picture. fmtnum tries the first.
constexpr int kNotPlain = -100;
int fmtnum_plain(const char* pic, char* buf, int size, const char* digits,
                 int decpos, int negative, int precision);
int fmtnum_general(const char* pic, char* buf, int size, const char* digits,
                   int decpos, int negative, int precision);

// The steps of a numeric date pattern (DateFormat::step).
enum class DateStep : char { Day, Day2, Month, Month2, ShortYear, Year, Char };

// datetoa's way for every pattern, the pattern walked character by
// character each time; datetoa takes the patterns of number tokens and
// plain characters alone by their steps, read once.
int datetoa_walked(int32_t date, const char* pattern, char* buf, int size);

// The zones of a plain picture, as fmtnum_plain reads them.
struct PlainPicture {
  bool sign = false;    // a leading "-" floats before the first shown character
  int int_begin = 0;    // index of the integer part (digit positions, commas)
  int int_end = 0;      // index just past it
  int positions = 0;    // digit positions of the integer part
  int first_zero = 0;   // position count before the first "0" (positions if none)
  bool has_dot = false;
  int zeros = 0;        // 0s after the "."
  char close = '\0';    // "5", "#" or nothing after the 0s
  // For a number of d integer digits (0 to positions): the index of the
  // first position shown, and the commas from there to int_end.
  bool commas = false;  // the integer part has a comma
  uint8_t shown_at[kFieldMax + 1] = {};
  uint8_t commas_shown[kFieldMax + 1] = {};
};

// Reads pic as a plain picture through the pictures read last (a report
// formats most numbers by a few); false when it is any other kind.
bool read_known(const char* pic, PlainPicture* out);
// fmtnum_plain with the zones of pic already read. count, when not -1,
// tells that digits starts with count decimal digits and that any after
// them up to the NUL are "0"s; -1 takes the digits up to their NUL
// (anything but a decimal digit there: kNotPlain).
int fmtnum_zones(const char* pic, const PlainPicture& pp, char* buf, int size,
                 const char* digits, int count, int decpos, int negative,
                 int precision);

// fmtnum_zones with precision -1 for a whole count of units, where a unit
// is 10^-scale (scale 0 to 15): the number units / 10^scale, below 10^15
// units. It writes the text straight from the count, without digits, and
// hands back kNotPlain whenever the number would need rounding or cutting
// (a scale above 0 needs a "." and at least scale 0s after it), does not fit
// the picture or the buffer: the digits' way then decides.
int fmtnum_whole(const char* pic, const PlainPicture& pp, char* buf, int size,
                 uint64_t units, int scale, int negative);

// The shape of the integer pictures that the countries have ("-######0",
// "-##,###,##0"): a floating minus, "#" positions, one closing "0", and
// either no comma or one before every third position from the right. For
// such a picture longtoa gives, past its leading blanks, the minus of a
// negative value and the digits, grouped by the thousands character.
struct WholeShape {
  bool ok = false;      // the picture has that shape
  int positions = 0;    // digit positions
  bool grouped = false;  // commas between the groups of three
  int length = 0;       // characters of the picture
};
WholeShape read_whole_shape(const char* pic);
// The trimmed text of value by a picture of that shape: its length, or
// kNotPlain when the digits do not fit the positions or the picture's whole
// width does not fit the buffer (longtoa then decides).
int whole_shape_text(const WholeShape& shape, char thousands, int32_t value,
                     char* buf, int size);

// The sub-field of a number picture for one sign, as sign_subfield copies
// it, with what read_known tells of it.
struct SignPicture {
  int length = -1;  // -1: the picture has no such sub-field
  char text[kFieldMax + 1] = "";
  bool plain = false;
  PlainPicture zones;
};
// Reads the sub-field of picture for a value of the given sign into out.
void read_sign_picture(const char* picture, int sign, SignPicture* out);
// The sub-field of a prepared picture for a value of the given sign.
const SignPicture& prepared_sign_picture(const NumberFormat& f, int sign);
// Reads the sub-field of picture for a value of the given sign into store
// and returns store, or for one of the current country set's own pictures
// (the very texts the set holds) the sub-field read once for this set.
const SignPicture& sign_picture(const char* picture, int sign,
                                SignPicture* store);
// fmtnum by a sign picture that has a sub-field (count as for fmtnum_zones).
inline int fmtnum_sign(const SignPicture& pic, char* buf, int size,
                       const char* digits, int count, int decpos, int negative,
                       int precision) {
  if (pic.plain) {
    const int r = fmtnum_zones(pic.text, pic.zones, buf, size, digits, count,
                               decpos, negative, precision);
    if (r != kNotPlain) return r;
  }
  return fmtnum_general(pic.text, buf, size, digits, decpos, negative,
                        precision);
}

// The current set as it is, without trying a selection first: for telling
// the set's own texts by their address.
const CountryFormat& country_unselected();
// Counts the changes of the current country set: a text read from the set
// stays what it was while the count does not move.
uint32_t country_generation();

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
// digits15 in two ways that give the same digits: short_digits15 for the
// doubles nearest to a decimal of at most 15 digits and at most 15 decimals
// (false, with nothing written, for the others), rounded_digits15 for all.
bool short_digits15(double v, char* digits, int* decpos);
void rounded_digits15(double v, char* digits, int* decpos);
// short_digits15 that also tells how many digits come before the padding
// 0s (*count, at most 15; every digit after them is "0").
bool short_digits15(double v, char* digits, int* decpos, int* count);
// digits15, returning a count of digits after which all are "0" (15 when
// it is not known to be fewer).
int counted_digits15(double v, char* digits, int* decpos);

// What moneytoa and realtoa do first: pick the sub-field of the picture for
// the value's sign (*pic, from sign_picture with store) and take the value's
// 15 significant digits. Returns counted_digits15's count (the digits'
// count for fmtnum_zones), -4 when there is no such sub-field, -3 for an
// infinity or NaN.
int picture_digits(double value, const char* picture, SignPicture* store,
                   const SignPicture** pic, char* digits, int* decpos);

// The one-argument number forms: the text written into buf without its
// leading blanks, or failure when the conversion's result r is negative.
inline const char* without_blanks(int r, const char* buf, const char* failure) {
  if (r < 0) return failure;
  while (*buf == ' ') ++buf;
  return buf;
}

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

// atomoney and atoreal: the number that fscannum reads (a decimal point
// allowed) with its point moved shift places, as a double in out (size must
// be 8). Returns the characters used, or fscannum's code, or -3.
int read_shifted(const char* text, const char* picture, int shift, void* out,
                 int size);

// Splits a positive date number (1 = 1 January 1800) into month, day and
// year. The count is taken in 400-year eras of 146097 days, each starting
// on 1 March so that the leap day ends its year: the day of the era gives
// the year of the era, then the day of that (March-based) year the month.
struct Mdy {
  int month, day, year;
};
inline Mdy split_date(int32_t date) {
  // Days from 1 March of the year 0 (proleptic Gregorian) to 31 December
  // 1799; every positive date number plus this fits in 32 unsigned bits.
  constexpr uint32_t kEpoch = 657376;
  const uint32_t z = static_cast<uint32_t>(date) + kEpoch;
  const uint32_t era = z / 146097;
  const uint32_t doe = z - era * 146097;                                // 0 .. 146096
  const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0 .. 399
  const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);         // 0 .. 365
  const uint32_t mp = (5 * doy + 2) / 153;                              // 0 = March
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {m, static_cast<int>(doy - (153 * mp + 2) / 5 + 1),
          static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0))};  // year < 2^23
}

// Number pictures. A digit position is "#" or "0".
// Rounds the digit string d[0..len) (decimal point after e digits) half
// away from zero to n decimal places, when it has more, and drops trailing
// 0s. A carry out of the first digit writes a "1" before d, so the byte
// before d must be free; d, len and e move with it.
inline void round_digits(char*& d, long& len, long& e, long n) {
  if (n < 0 || e + n < 0 || len - e <= n) return;
  const long idx = e + n;  // the digit of decimal place n + 1
  const bool up = d[idx] >= '5';
  len = idx;
  if (up) {
    long i = idx - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      *--d = '1';
      ++len;
      ++e;
    }
  }
  while (len > 0 && d[len - 1] == '0') --len;
}

inline bool is_position(char c) { return c == '#' || c == '0'; }

// Whether the picture ends in a backslash that escapes nothing.
inline bool lone_backslash(const char* pic) {
  for (int i = 0; pic[i] != '\0'; ++i)
    if (pic[i] == '\\' && pic[++i] == '\0') return true;
  return false;
}

// Index of the first digit position of the picture (escaped characters
// skipped), or its length when it has none. Not for a picture that ends in
// a lone backslash.
inline int first_position(const char* pic) {
  int i = 0;
  while (pic[i] != '\0' && !is_position(pic[i])) i += pic[i] == '\\' ? 2 : 1;
  return i;
}

// Walks the prefix of a picture (the characters before its first digit
// position ps), calling step(c, escaped, direct) for each: c is the
// character (a backslash taken off), direct tells that it stands right
// before the first digit position. A non-zero result of step ends the walk
// and is returned.
template <typename Step>
inline int walk_prefix(const char* pic, int ps, Step step) {
  for (int i = 0; i < ps; ++i) {
    char c = pic[i];
    bool escaped = false;
    if (c == '\\') {
      c = pic[++i];
      escaped = true;
    }
    const int r = step(c, escaped, i + 1 == ps && pic[ps] != '\0');
    if (r != 0) return r;
  }
  return 0;
}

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

// Matches the literal that starts the pattern p (a backslash makes the
// character after it one) against the text character t: the number of
// pattern characters it takes (1 or 2), -4 for a backslash that ends the
// pattern, -7 when the text character differs.
inline int match_literal(const char* p, char t) {
  const int n = p[0] == '\\' ? 2 : 1;
  if (p[n - 1] == '\0') return -4;
  return t == p[n - 1] ? n : -7;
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
int match_list(const char* text, const char* names, int width, int count,
               int* length);
template <size_t W>
int match_name(const char* text, const char (*names)[W], int count,
               int* length) {
  return match_list(text, names[0], static_cast<int>(W), count, length);
}

}  // namespace conv::detail
