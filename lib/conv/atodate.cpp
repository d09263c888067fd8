// atodate: reads a date by a date pattern (its sub-field 1) and writes its
// date number (4 bytes). When the text does not have the pattern's form it
// is read free form: up to 2 digits, an optional punctuation separator, a
// month name or up to 2 digits, the same separator, up to 4 digits, in the
// country's date order (a month name means day-month-year). Returns the
// characters used, -3 for a size other than 4, -4 for an unusable pattern,
// -5 for a date that does not exist, -6 for a contradiction (a weekday that
// is not the date's, a part given twice), -7 when the text does not match.
// Also the one-argument form (the country's pattern, 0 on failure).
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {
namespace {

// Sets *part to v, or reports -6 when it already holds another value.
bool give(int* part, int v) {
  if (*part != 0 && *part != v) return false;
  *part = v;
  return true;
}

int by_pattern(const char* text, const char* pat, const CountryFormat& cf,
               int32_t* out) {
  int month = 0, day = 0, weekday = 0, year = 0;
  bool year_given = false;
  int t = 0;
  for (const char* p = pat; *p != '\0';) {
    if (text[t] == '\0') return -7;
    const char c = *p;
    if (c == 'd' || c == 'm') {
      const int n = detail::token_length(p, c, 4);
      p += n;
      int v, len;
      if (n <= 2) {
        // A blank-padded number: "d" for days, "m" and "mm" for months.
        if (text[t] == ' ' && (n == 1 || c == 'm')) ++t;
        t += detail::read_digits(text + t, 2, &v);
        if (v == 0) return -7;
        if (!give(c == 'd' ? &day : &month, v)) return -6;
      } else {
        int idx;
        if (c == 'd')
          idx = n == 3 ? detail::match_name(text + t, cf.dayabbr, 7, &len)
                       : detail::match_name(text + t, cf.days, 7, &len);
        else
          idx = n == 3 ? detail::match_name(text + t, cf.monabbr, 12, &len)
                       : detail::match_name(text + t, cf.months, 12, &len);
        if (idx < 0) return -7;
        t += len;
        if (!give(c == 'd' ? &weekday : &month, idx + 1)) return -6;
      }
    } else if (c == 'y') {
      const int n = detail::token_length(p, 'y', 4);
      if (n != 2 && n != 4) return -4;
      p += n;
      int v;
      const int k = detail::read_digits(text + t, 4, &v);
      // "00" is the year 1900: only the absence of digits fails.
      if (k == 0) return -7;
      if (year_given && year != v) return -6;
      year = v;
      year_given = true;
      t += k;
    } else {
      const int n = detail::match_literal(p, text[t]);
      if (n < 0) return n;
      ++t;
      p += n;
    }
  }
  const int32_t date = mdytodt(month, day, year);
  if (date == 0) return -5;
  if (weekday != 0 && (date + 2) % 7 != weekday - 1) return -6;
  *out = date;
  return t;
}

// Writes *out only when the three numbers were read: with a date, or with 0
// for one that does not exist.
int free_form(const char* text, const CountryFormat& cf, int32_t* out) {
  if (strnlen(text, 6) < 6) return -7;
  int order = cf.dateorder;
  int t = 0, first, second, third;
  int k = detail::read_digits(text, 2, &first);
  if (order == 2 ? k == 0 : first == 0) return -7;
  t += k;
  char sep = '\0';
  if (detail::is_punct(text[t]) && text[t] != ':') sep = text[t++];
  if (detail::is_alpha(text[t])) {
    order = 1;
    int len;
    const int idx = detail::match_name(text + t, cf.monabbr, 12, &len);
    if (idx < 0) return -5;
    second = idx + 1;
    t += len;
  } else {
    t += detail::read_digits(text + t, 2, &second);
    if (second == 0) return -7;
  }
  if (sep != '\0') {
    if (text[t] != sep) return -7;
    ++t;
  }
  k = detail::read_digits(text + t, order == 0 || order == 1 ? 4 : 2, &third);
  if (order == 0 || order == 1 ? k == 0 : third == 0) return -7;
  t += k;
  if (text[t] != '\0' && !detail::is_space(text[t])) return -7;
  int32_t date;
  if (order == 0) date = mdytodt(first, second, third);
  else if (order == 1) date = mdytodt(second, first, third);
  else if (order == 2) date = mdytodt(second, third, first);
  else return -4;
  *out = date;
  return date == 0 ? -5 : t;
}

}  // namespace

int atodate(const char* text, const char* pattern, void* out, int size) {
  if (size != 4) return -3;
  char pat[detail::kFieldMax + 1];
  if (pattern == nullptr || detail::subfield(pattern, 1, pat) < 0) return -4;
  if (text == nullptr) text = "";
  const CountryFormat& cf = detail::country();
  int32_t date = 0;
  int r = by_pattern(text, pat, cf, &date);
  if (r >= 0) {
    std::memcpy(out, &date, 4);
  } else if (r == -7) {
    // The free form writes the date also when it does not exist (as 0).
    int32_t free_date = -1;
    r = free_form(text, cf, &free_date);
    if (free_date >= 0) std::memcpy(out, &free_date, 4);
  }
  return r;
}

int32_t atodate(const char* text) {
  int32_t v = 0;
  return atodate(text, detail::country().date, &v, 4) < 0 ? 0 : v;
}

}  // namespace conv
