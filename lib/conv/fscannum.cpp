// fscannum: reads a number out of text laid out by a number picture (as
// fmtnum writes it). Tries sub-fields 1, 2 and 3 of the picture; the first
// that does not answer -7 decides (sub-field 2 means negative). When none
// matches, the text is read free form. The output gets the digits and at
// most one "." (whatever the country's decimal point), zero-terminated;
// size counts the NUL. Returns the characters of text used, -3 when the
// output is full, or -7.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {
namespace {

// Length of the currency sign when text starts with it, else -1.
int starts_with(const char* text, const char* word) {
  int n = 0;
  while (word[n] != '\0') {
    if (text[n] != word[n]) return -1;
    ++n;
  }
  return n;
}

// Rounds the digits written so far at `places` decimals: the last digit
// written is the one for place places + 1, and is removed.
bool round_last(detail::Out& o) {
  const bool up = o.buf[o.len - 1] >= '5';
  --o.len;
  if (!up) return true;
  int i = o.len - 1;
  for (; i >= 0; --i) {
    if (o.buf[i] == '.') continue;
    if (o.buf[i] != '9') break;
    o.buf[i] = '0';
  }
  if (i >= 0) {
    ++o.buf[i];
    return true;
  }
  if (o.len >= o.cap) return false;
  for (int j = o.len; j > 0; --j) o.buf[j] = o.buf[j - 1];
  o.buf[0] = '1';
  ++o.len;
  return true;
}

// One sub-field. Returns the length of the text, -3 or -7.
int scan(const char* text, const char* pic, detail::Out& o, bool* negative) {
  // A picture that ends in a lone backslash matches nothing.
  if (detail::lone_backslash(pic)) return -7;
  const CountryFormat& cf = detail::country();
  const char* cur = cf.currency;
  bool neg = false, floating = false, currency = false;
  bool fill_ended = false, digit_read = false, point = false;
  char fill = ' ';
  int t = 0;

  // Prefix.
  const int ps = detail::first_position(pic);
  const int prefix = detail::walk_prefix(
      pic, ps, [&](char c, bool escaped, bool direct) {
    if (!escaped && c == '-') {
      if (direct) {
        floating = true;  // nothing is read yet; the fill stays
      } else if (text[t] == '-') {
        neg = true;
        ++t;
      } else if (text[t] == ' ') {
        ++t;
      } else {
        return -7;
      }
    } else if (!escaped && c == '$') {
      if (direct) {
        currency = true;
        fill = ' ';
      } else {
        const int n = starts_with(text + t, cur);
        if (n < 0) return -7;
        t += n;
      }
    } else {
      fill = c;
      if (!direct) {
        if (text[t] != c) return -7;
        ++t;
      }
    }
    return 0;
  });
  if (prefix != 0) return prefix;

  // Integer part.
  int i = ps;
  for (;;) {
    const char c = pic[i];
    if (c == '\\') {
      if (text[t] != pic[i + 1]) return -7;
      ++t;
      i += 2;
    } else if (c == ',') {
      const char want = digit_read ? cf.thousands : fill;
      if (want != '\0') {
        if (text[t] != want) return -7;
        ++t;
      }
      ++i;
    } else if (detail::is_position(c)) {
      const char ch = text[t];
      if (!fill_ended && ch == fill && ch != '\0') {
        ++t;
      } else if (detail::is_digit(ch)) {
        if (!o.put(ch)) return -3;
        fill_ended = digit_read = true;
        ++t;
      } else if (fill_ended) {
        return -7;
      } else if (floating) {
        if (ch != '-') return -7;
        neg = true;
        ++t;
        fill_ended = true;
        continue;  // the same position again
      } else {
        const int n = currency ? starts_with(text + t, cur) : -1;
        if (n <= 0) return -7;
        t += n;
        fill_ended = true;
        continue;
      }
      ++i;
    } else {
      break;
    }
  }

  // Decimal point.
  const bool has_dot = pic[i] == '.';
  if (has_dot || (cf.point != '\0' && text[t] == cf.point)) {
    if (!fill_ended) {
      if (floating) {
        if (text[t] == '-') {
          neg = true;
          ++t;
        } else if (text[t] == fill) {
          ++t;
        } else {
          return -7;
        }
      } else if (currency) {
        const int n = starts_with(text + t, cur);
        if (n < 0) return -7;
        t += n;
      }
    }
    if (cf.point == '\0' || text[t] != cf.point) return -7;
    ++t;
    if (!o.put('.')) return -3;
    point = true;
    if (has_dot) ++i;

    // Decimal part.
    for (;;) {
      if (pic[i] == '0') {
        if (!detail::is_digit(text[t])) return -7;
        if (!o.put(text[t++])) return -3;
        ++i;
      } else if (pic[i] == '\\' && pic[i + 1] != '\0') {
        if (text[t] != pic[i + 1]) return -7;
        ++t;
        i += 2;
      } else {
        break;
      }
    }
    const char closer = pic[i];
    if (closer == '5') {
      if (!detail::is_digit(text[t])) return -7;
      if (!o.put(text[t++])) return -3;
    }
    while (detail::is_digit(text[t])) {
      if (closer == '5' || closer == '#') {
        ++t;
      } else if (!o.put(text[t++])) {
        return -3;
      }
    }
    if (closer == '5' && !round_last(o)) return -3;
    if (closer == '5' || closer == '#') ++i;
  }

  // Suffix.
  for (; pic[i] != '\0'; ++i) {
    const char c = pic[i];
    if (c == '$') {
      const int n = starts_with(text + t, cur);
      if (n < 0) return -7;
      t += n;
    } else if (c == '-') {
      if (text[t] == '-') neg = true;
      else if (text[t] != ' ') return -7;
      ++t;
    } else {
      const char want = c == '\\' ? pic[++i] : c;
      if (text[t] != want) return -7;
      ++t;
    }
  }
  if (!point && !o.put('.')) return -3;
  if (text[t] != '\0') return -7;
  o.finish();
  *negative = neg;
  return t;
}

int free_form(const char* text, detail::Out& o, bool* negative,
              bool point_allowed) {
  const CountryFormat& cf = detail::country();
  bool neg = false, point = false;
  int t = 0;
  while (detail::is_space(text[t])) ++t;
  if (text[t] == '-') {
    neg = true;
    ++t;
  }
  for (; text[t] != '\0' && text[t] != ' '; ++t) {
    const char c = text[t];
    if (c == cf.thousands && c != '\0') {
      if (point) return -7;
    } else if (point_allowed && c == cf.point && c != '\0') {
      if (point) return -7;
      point = true;
      if (!o.put('.')) return -3;
    } else if (detail::is_digit(c)) {
      if (!o.put(c)) return -3;
    } else {
      break;
    }
  }
  o.finish();
  *negative = neg;
  return t;
}

}  // namespace

int fscannum(const char* text, const char* picture, char* out, int size,
             int* negative, bool point_allowed) {
  if (out == nullptr || size < 1) return -3;
  if (text == nullptr) text = "";
  for (int k = 1; k <= 3; ++k) {
    char pic[detail::kFieldMax + 1];
    if (detail::subfield(picture, k, pic) < 0) continue;
    detail::Out o{out, size - 1};
    bool neg = false;
    const int r = scan(text, pic, o, &neg);
    if (r == -7) continue;
    if (negative != nullptr) *negative = (neg || k == 2) ? 1 : 0;
    return r;
  }
  detail::Out o{out, size - 1};
  bool neg = false;
  const int r = free_form(text, o, &neg, point_allowed);
  if (r >= 0 && negative != nullptr) *negative = neg ? 1 : 0;
  return r;
}

}  // namespace conv
