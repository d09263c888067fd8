// timetoa: writes a time number as text by a time pattern. Returns the
// length, -3 when the text would exceed size characters (the buffer holds
// size + 1 bytes), -4 for an unusable pattern, -5 for a time number outside
// 1 to 86400.
//
// Sub-field 1 is for hours before noon; sub-field 2, when present, for the
// others. Tokens (exactly these letters first; the second in any case):
//   h %2d 12-hour clock  hh %02d 12-hour   H %2d hour  HH %02d hour
//   mm %02d minute  ss %02d second  (a lone m or s is an error)
// Also the one-argument form with the country's pattern.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int timetoa(int32_t time, const char* pattern, char* buf, int size) {
  // The length first, then the time, then the sub-field.
  if (pattern != nullptr && strnlen(pattern, 41) > 40) return -4;
  if (time < 1 || time > 86400) return -5;
  if (buf == nullptr || size < 0) return -3;
  const int s = time - 1;
  const int hour = s / 3600, minute = s % 3600 / 60, second = s % 60;
  int h12 = hour >= 12 ? hour - 12 : hour;
  if (h12 == 0) h12 = 12;
  char pat[detail::kFieldMax + 1];
  if ((hour < 12 || detail::subfield(pattern, 2, pat) < 0) &&
      detail::subfield(pattern, 1, pat) < 0)
    return -4;

  detail::Out o{buf, size};
  for (const char* p = pat; *p != '\0';) {
    const char c = *p;
    bool ok;
    if (c == 'h' || c == 'H' || c == 'm' || c == 's') {
      const char letter = detail::lower(c);
      const int n = detail::token_length(p, letter, 2);
      p += n;
      if (letter == 'h') {
        ok = o.num(c == 'h' ? h12 : hour, 2, n == 2);
      } else {
        if (n == 1) return -4;
        ok = o.num(c == 'm' ? minute : second, 2, true);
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

const char* timetoa(int32_t time) {
  static char buf[61];
  if (timetoa(time, detail::country().time, buf, 60) < 0) buf[0] = '\0';
  return buf;
}

}  // namespace conv
