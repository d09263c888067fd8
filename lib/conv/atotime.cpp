// atotime: reads a time by a time pattern and writes its time number (4
// bytes). Sub-field 1 of the pattern is tried for times before noon, then
// sub-field 2 for the others (a 12-hour hour from 1 to 11 gets 12 added),
// then the free form: 1 to 6 digits (930, 0930, 93015, 123456), separators,
// and a clock word (AM, PM, Noon, Midnight; a leading part of one will do).
// Returns the characters used, -3 for a size other than 4, -4 for a lone
// "m" or "s" token, -5 for a time that does not exist, -6 for a
// contradiction (13 PM, an hour given twice), -7 when the text does not
// match. Also the one-argument form (the country's pattern, 0 on failure).
#include "conv/conv.h"
#include "conv/convint.h"

#include <initializer_list>

namespace conv {
namespace {

struct Clock {
  int hour = -1, minute = 0, second = 0;
};

int by_pattern(const char* text, const char* pat, int base, Clock* clock) {
  if (pat == nullptr || pat[0] == '\0') return -7;
  int hour = 0, minute = 0, second = 0;
  bool hour_given = false, minute_given = false, second_given = false;
  int t = 0;
  for (int p = 0; pat[p] != '\0';) {
    const char c = pat[p];
    if (c == 'h' || c == 'H' || c == 'm' || c == 's') {
      int v = 0;
      // Hour: "h" or "hh" on the 12-hour clock, "H" or "HH" on the 24-hour.
      const int n = detail::token_length(pat + p, 'h', 2);
      if (n == 1) {
        if (text[t] == ' ') {
          ++t;
          t += detail::read_digits(text + t, 1, &v);
        } else {
          t += detail::read_digits(text + t, 2, &v);
        }
      } else if (n == 2) {
        t += detail::read_digits(text + t, 2, &v);
        ++p;
      }
      if (n != 0) {
        if (pat[p] == 'h') {
          if (v > 12) return -7;
          if (v == 12) v = base;
        }
        if (hour_given && hour != v) return -6;
        hour = v;
        hour_given = true;
      }
      // Minute and second: exactly two letters each.
      for (const char letter : {'m', 's'}) {
        if (pat[p] != letter) continue;
        if (detail::lower(pat[p + 1]) != letter) return -4;
        t += detail::read_digits(text + t, 2, &v);
        ++p;
        int& part = letter == 'm' ? minute : second;
        bool& given = letter == 'm' ? minute_given : second_given;
        if (given && part != v) return -6;
        part = v;
        given = true;
      }
      ++p;
    } else {
      const int n = detail::match_literal(pat + p, text[t]);
      if (n < 0) return n;
      ++t;
      p += n;
    }
  }
  if (hour_given) clock->hour = hour;
  if (minute_given) clock->minute = minute;
  if (second_given) clock->second = second;
  return t;
}

int free_form(const char* text, const CountryFormat& cf, Clock* clock) {
  int count = 0;
  while (count <= 6 && detail::is_digit(text[count])) ++count;
  if (count > 6) return -5;
  if (count == 0) return -7;
  int hour = text[0] - '0', t = 1;
  if (detail::is_digit(text[1]) && count != 3 && count != 5) {
    hour = hour * 10 + (text[1] - '0');
    t = 2;
  }
  char sep = '\0';
  if (detail::is_punct(text[t]) && text[t] != '/') sep = text[t++];
  int minute = 0, second = 0;
  t += detail::read_digits(text + t, 2, &minute);
  const char next = text[t];
  if (next != '\0' && !detail::is_alpha(next) && !detail::is_space(next)) {
    if (sep != '\0') {
      if (next != sep) return -7;
      ++t;
    }
    t += detail::read_digits(text + t, 2, &second);
  }
  while (detail::is_space(text[t])) ++t;

  // Clock word: one given in full wins at once, else the longest partial.
  int word = -1, best = 0;
  for (int i = 0; i < 4; ++i) {
    const int len = static_cast<int>(strnlen(cf.clock[i], 20));
    if (len == 0) continue;
    const int m = fmtmatch(text + t, cf.clock[i]);
    if (m == len) {
      word = i;
      best = m;
      break;
    }
    if (m > best) {
      word = i;
      best = m;
    }
  }
  if (word >= 0) {
    t += best;
    if (word == 0) {  // before noon
      if (hour > 12) return -6;
      if (hour == 12) hour = 0;
    } else if (word == 1) {  // after noon
      if (hour > 12) return -6;
      if (hour < 12) hour += 12;
    } else {  // noon, midnight
      if (hour != 12) return -6;
      if (word == 3) hour = 0;
    }
  }
  if (text[t] != '\0' && !detail::is_space(text[t])) return -5;
  clock->hour = hour;
  clock->minute = minute;
  clock->second = second;
  return t;
}

}  // namespace

int atotime(const char* text, const char* pattern, void* out, int size) {
  if (size != 4) return -3;
  if (text == nullptr) text = "";
  const CountryFormat& cf = detail::country();
  char pat[detail::kFieldMax + 1];
  Clock clock;
  int r = -7;
  if (detail::subfield(pattern, 1, pat) >= 0) r = by_pattern(text, pat, 0, &clock);
  if (r == -7) {
    clock = Clock{};
    if (detail::subfield(pattern, 2, pat) >= 0) {
      r = by_pattern(text, pat, 12, &clock);
      if (r != -7 && clock.hour >= 0 && clock.hour < 12) clock.hour += 12;
    }
  }
  if (r == -7) {
    clock = Clock{};
    r = free_form(text, cf, &clock);
  }
  if (r < 0) return r;
  if (clock.hour < 0 || clock.hour > 23 || clock.minute > 59 ||
      clock.second > 59)
    return -5;
  const int32_t time = clock.hour * 3600 + clock.minute * 60 + clock.second + 1;
  std::memcpy(out, &time, 4);
  return r;
}

int32_t atotime(const char* text) {
  int32_t v = 0;
  return atotime(text, detail::country().time, &v, 4) < 0 ? 0 : v;
}

}  // namespace conv
