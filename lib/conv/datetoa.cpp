// datetoa: writes a date number as text by a date pattern. Returns the
// length, -3 when the text would exceed size characters (the buffer holds
// size + 1 bytes), -4 for an unusable pattern, -5 for no date.
//
// Tokens (lower-case letter first; further letters in any case):
//   d %2d day   dd %02d day   ddd short day name   dddd day name
//   m %2d month mm %02d month mmm short month name  mmmm month name
//   yy two-digit year (1900-1999; the whole year otherwise)  yyyy %04d year
// Tokens that abut each yield their text. A backslash makes the next
// character literal. Also the one-argument form with the country's pattern.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int datetoa(int32_t date, const char* pattern, char* buf, int size) {
  if (pattern == nullptr || strnlen(pattern, 41) > 40) return -4;
  int month, day, year;
  if (dttomdy(date, &month, &day, &year) == 0) return -5;
  if (buf == nullptr || size < 0) return -3;
  const int yy = (year >= 1900 && year <= 1999) ? year - 1900 : year;
  const int weekday = static_cast<int>((static_cast<int64_t>(date) + 2) % 7);  // no overflow at the largest date
  char pat[detail::kFieldMax + 1];
  if (detail::subfield(pattern, 1, pat) < 0) return -4;
  const CountryFormat& cf = detail::country();

  detail::Out o{buf, size};
  for (const char* p = pat; *p != '\0';) {
    const char c = *p;
    bool ok;
    if (c == 'd' || c == 'm' || c == 'y') {
      const int n = detail::token_length(p, c, 4);
      p += n;
      if (c == 'd') {
        if (n <= 2) ok = o.num(day, 2, n == 2);
        else ok = o.puts(n == 3 ? cf.dayabbr[weekday] : cf.days[weekday]);
      } else if (c == 'm') {
        if (n <= 2) ok = o.num(month, 2, n == 2);
        else ok = o.puts(n == 3 ? cf.monabbr[month - 1] : cf.months[month - 1]);
      } else {
        if (n == 1 || n == 3) return -4;
        ok = n == 2 ? o.num(yy, 2, true) : o.num(year, 4, true);
      }
    } else if (c == '\\') {
      if (p[1] == '\0') return -4;
      ok = o.put(p[1]);
      p += 2;
    } else {
      ok = o.put(c);
      ++p;
    }
    if (!ok) return -3;
  }
  return o.finish();
}

const char* datetoa(int32_t date) {
  static char buf[61];
  if (datetoa(date, detail::country().date, buf, 60) < 0) buf[0] = '\0';
  return buf;
}

}  // namespace conv
