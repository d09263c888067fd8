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
namespace {

// Writers into an area that has room: each pattern character yields at
// most 5 (a 19-character name per 4 pattern characters, 7 year digits per
// 2), so a pattern of at most 40 characters at most 200.
inline char* two(char* q, int v, bool zero) {
  q[0] = static_cast<char>(zero || v >= 10 ? '0' + v / 10 : ' ');
  q[1] = static_cast<char>('0' + v % 10);
  return q + 2;
}

// The two-digit year (0 to 99) or a whole year of four digits, without a
// branch on which it is: four digits are written, two or four kept.
inline char* short_year(char* q, int yy) {
  const bool whole = yy >= 100;
  const int v = whole ? yy : yy * 100;
  q[0] = static_cast<char>('0' + v / 1000);
  q[1] = static_cast<char>('0' + v / 100 % 10);
  q[2] = static_cast<char>('0' + v / 10 % 10);
  q[3] = static_cast<char>('0' + v % 10);
  return q + (whole ? 4 : 2);
}

inline char* number(char* q, int v, int width) {
  if (v >= 1000 && v <= 9999) {
    q[0] = static_cast<char>('0' + v / 1000);
    q[1] = static_cast<char>('0' + v / 100 % 10);
    q[2] = static_cast<char>('0' + v / 10 % 10);
    q[3] = static_cast<char>('0' + v % 10);
    return q + 4;
  }
  char tmp[12];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = n; i < width; ++i) *q++ = '0';
  while (n > 0) *q++ = tmp[--n];
  return q;
}

// A name of its field's width, copied whole (the area has room to spare)
// and then cut to its length.
template <size_t W>
char* name(char* q, const char (&s)[W], int len) {
  std::memcpy(q, s, W);
  return q + len;
}

// The patterns used last (a report prints most of its dates by one or
// two), each read once; null when it is not numeric.
const DateFormat* numeric_pattern(const char* pattern, int length) {
  static DateFormat kept[4];
  static int lengths[4] = {-1, -1, -1, -1};
  static int next = 0;
  for (int i = 0; i < 4; ++i)
    if (lengths[i] == length && std::memcmp(kept[i].text, pattern, static_cast<size_t>(length)) == 0)
      return kept[i].numeric ? &kept[i] : nullptr;
  DateFormat& k = kept[next];
  lengths[next] = length;
  next = (next + 1) % 4;
  datefmt(pattern, &k);
  return k.numeric ? &k : nullptr;
}

// The text of a numeric pattern into out (room for 7 characters a step).
int walk_numeric(const DateFormat& np, int day, int month, int year, int yy, char* out) {
  char* q = out;
  for (int i = 0; i < np.steps; ++i) {
    switch (static_cast<detail::DateStep>(np.step[i])) {
      case detail::DateStep::Day: q = two(q, day, false); break;
      case detail::DateStep::Day2: q = two(q, day, true); break;
      case detail::DateStep::Month: q = two(q, month, false); break;
      case detail::DateStep::Month2: q = two(q, month, true); break;
      case detail::DateStep::ShortYear: q = yy < 10000 ? short_year(q, yy) : number(q, yy, 2); break;
      case detail::DateStep::Year: q = number(q, year, 4); break;
      case detail::DateStep::Char: *q++ = np.literal[i]; break;
    }
  }
  return static_cast<int>(q - out);
}

// datetoa by a numeric pattern, for a date above 0.
int numeric_datetoa(int32_t date, const DateFormat& np, char* buf, int size) {
  const detail::Mdy mdy = detail::split_date(date);
  const int month = mdy.month, day = mdy.day, year = mdy.year;
  const int yy = (year >= 1900 && year <= 1999) ? year - 1900 : year;
  (void)detail::country();  // the set is selected as for any other pattern
  if (np.fixed && year >= 1000 && year <= 9999 && np.length <= size) {
    // The shape, with the numbers written into it.
    std::memcpy(buf, np.shape, static_cast<size_t>(np.length) + 1);
    for (int i = 0; i < np.fields; ++i) {
      char* const q = buf + np.field_at[i];
      switch (static_cast<detail::DateStep>(np.field_step[i])) {
        case detail::DateStep::Day: two(q, day, false); break;
        case detail::DateStep::Day2: two(q, day, true); break;
        case detail::DateStep::Month: two(q, month, false); break;
        case detail::DateStep::Month2: two(q, month, true); break;
        default: number(q, year, 4); break;
      }
    }
    return np.length;
  }
  if (np.widest <= size) {
    const int len = walk_numeric(np, day, month, year, yy, buf);
    buf[len] = '\0';
    return len;
  }
  char text[40 * 7];
  const int len = walk_numeric(np, day, month, year, yy, text);
  if (len > size) return -3;
  std::memcpy(buf, text, static_cast<size_t>(len));
  buf[len] = '\0';
  return len;
}

}  // namespace

int datetoa(int32_t date, const char* pattern, char* buf, int size) {
  // The length first, then the date, then the sub-field.
  int length = 0;
  for (; pattern != nullptr && pattern[length] != '\0'; ++length)
    if (length == 40) return -4;  // longer than 40 characters
  if (date <= 0) return -5;
  if (pattern == nullptr) return -4;
  if (buf == nullptr || size < 0) return -3;
  // Sub-field 1, walked in place: it ends at the first ";" that does not
  // follow a backslash (the pattern is at most 40 characters, so it always
  // fits the sub-field limit).
  if (pattern[0] == '\0' || pattern[0] == ';') return -4;
  if (const DateFormat* np = numeric_pattern(pattern, length)) return numeric_datetoa(date, *np, buf, size);
  return detail::datetoa_walked(date, pattern, buf, size);
}

int datetoa(int32_t date, const DateFormat& pattern, char* buf, int size) {
  if (!pattern.ready) return -4;
  if (!pattern.numeric) return datetoa(date, pattern.text, buf, size);
  if (date <= 0) return -5;
  if (buf == nullptr || size < 0) return -3;
  return numeric_datetoa(date, pattern, buf, size);
}

int detail::datetoa_walked(int32_t date, const char* pattern, char* buf, int size) {
  for (int i = 0; pattern != nullptr && pattern[i] != '\0'; ++i)
    if (i == 40) return -4;  // longer than 40 characters
  if (date <= 0) return -5;
  if (pattern == nullptr) return -4;
  const detail::Mdy mdy = detail::split_date(date);
  const int month = mdy.month, day = mdy.day, year = mdy.year;
  if (buf == nullptr || size < 0) return -3;
  const int yy = (year >= 1900 && year <= 1999) ? year - 1900 : year;
  const int weekday = (date % 7 + 2) % 7;  // (date + 2) mod 7, without overflow
  if (pattern[0] == '\0' || pattern[0] == ';') return -4;
  const detail::NameLengths* lengths;
  const CountryFormat& cf = detail::country(&lengths);
  const detail::NameLengths& nl = *lengths;

  // Each step of the walk writes at most 20 bytes (a name field copied
  // whole). Walk into the caller's buffer while it has that much room left;
  // a text that comes near its end is walked again in a scratch area.
  constexpr int kStep = 20;
  constexpr int kNoRoom = -100;
  auto walk = [&](char* const out, const char* const end) -> int {
    char* q = out;
    for (const char* p = pattern; *p != '\0' && *p != ';';) {
      if (end - q < kStep) return kNoRoom;
      const char c = *p;
      if (c == 'd' || c == 'm' || c == 'y') {
        const int n = detail::token_length(p, c, 4);
        p += n;
        if (c == 'd') {
          if (n <= 2) q = two(q, day, n == 2);
          else if (n == 3) q = name(q, cf.dayabbr[weekday], nl.dayabbr[weekday]);
          else q = name(q, cf.days[weekday], nl.days[weekday]);
        } else if (c == 'm') {
          if (n <= 2) q = two(q, month, n == 2);
          else if (n == 3) q = name(q, cf.monabbr[month - 1], nl.monabbr[month - 1]);
          else q = name(q, cf.months[month - 1], nl.months[month - 1]);
        } else if (n == 2) {
          q = yy < 10000 ? short_year(q, yy) : number(q, yy, 2);
        } else if (n == 4) {
          q = number(q, year, 4);
        } else {
          // A bad token after the text has outgrown size reports the size.
          return q - out > size ? -3 : -4;
        }
      } else if (c == '\\') {
        // A backslash makes the sub-field's next character literal; a
        // "\;" of the pattern is a ";" of the sub-field.
        if (p[1] == '\0') return q - out > size ? -3 : -4;
        const bool pair = p[1] == '\\' && p[2] == ';';
        *q++ = pair ? ';' : p[1];
        p += pair ? 3 : 2;
      } else {
        *q++ = c;
        ++p;
      }
    }
    return static_cast<int>(q - out);
  };
  int len = walk(buf, buf + size + 1);
  if (len == kNoRoom) {
    char scratch[200 + kStep];
    len = walk(scratch, scratch + sizeof scratch);
    if (len > size) return -3;
    if (len > 0) std::memcpy(buf, scratch, len);
  }
  if (len < 0) return len;
  if (len > size) return -3;
  buf[len] = '\0';
  return len;
}

const char* datetoa(int32_t date) {
  static char buf[61];
  if (datetoa(date, detail::country().date, buf, 60) < 0) buf[0] = '\0';
  return buf;
}

}  // namespace conv
