// fmtnum: formats a number, given as significant digits and the position of
// the decimal point, by one number picture. Returns the length of the text,
// -3 when it does not fit (too many integer digits for the picture, or more
// than size - 1 characters), -4 when the picture ends in a lone backslash.
//
// The number is 0.DIGITS x 10^decpos; digits beyond the text count as 0.
// A picture has four zones: the prefix (up to the first digit position),
// the integer part (# 0 , and escapes), the decimal part ("." then 0s, closed
// by 5 to round there or # to cut there) and the suffix.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {
namespace {

constexpr int kMaxDigits = 200;

// Writes the pending floating text over the last characters written.
void overwrite(detail::Out& o, const char* pending, int plen) {
  int n = plen < o.len ? plen : o.len;
  for (int j = 0; j < n; ++j) o.buf[o.len - n + j] = pending[plen - n + j];
}

}  // namespace

int detail::fmtnum_general(const char* pic, char* buf, int size,
                           const char* digits, int decpos, int negative,
                           int precision) {
  if (pic == nullptr || detail::lone_backslash(pic)) return -4;
  if (buf == nullptr || size < 1) return -3;
  if (digits == nullptr) digits = "";
  if (precision < 0) precision = -1;
  long e = decpos;
  const CountryFormat& cf = detail::country();

  // The digits, with one spare place in front for a rounding carry.
  char store[kMaxDigits + 2];
  char* d = store + 1;
  long len = 0;
  for (; digits[len] != '\0'; ++len) {
    if (len >= kMaxDigits || !detail::is_digit(digits[len])) return -3;
    d[len] = digits[len];
  }
  while (len > 0 && d[len - 1] == '0') --len;

  // Zones.
  const int ps = detail::first_position(pic);
  int pe = ps, positions = 0;
  while (pic[pe] == ',' || detail::is_position(pic[pe]) || pic[pe] == '\\') {
    if (pic[pe] == '\\') {
      pe += 2;
      continue;
    }
    if (pic[pe] != ',') ++positions;
    ++pe;
  }
  const bool has_dot = pic[pe] == '.';
  // Rounding only moves the point right, so this is final.
  if (e > positions) return -3;

  // Rounding place.
  long n = precision;
  if (has_dot) {
    int zeros = 0, i = pe + 1;
    bool early = false;
    for (;;) {
      if (pic[i] == '0') {
        if (precision >= 0 && zeros == precision) {
          early = true;
          break;
        }
        ++zeros;
        ++i;
      } else if (pic[i] == '\\') {
        i += 2;
      } else {
        break;
      }
    }
    if (!early && pic[i] == '5') n = zeros;
  }
  round_digits(d, len, e, n);
  auto digit = [&](long k) -> char {
    return (k >= 0 && k < len) ? d[k] : '0';
  };

  const long int_digits = e > 0 ? e : 0;
  if (int_digits > positions) return -3;

  detail::Out o{buf, size - 1};
  const char* cur = cf.currency;
  const int curlen = static_cast<int>(strnlen(cur, sizeof cf.currency));
  char fill = ' ';
  const char* pending = "";
  int plen = 0;
  bool sig = false;

  // Prefix.
  const int prefix = detail::walk_prefix(
      pic, ps, [&](char c, bool escaped, bool direct) {
    if (!escaped && c == '-') {
      if (direct) {
        if (!o.put(fill)) return -3;
        pending = negative ? "-" : " ";
        plen = 1;
        fill = ' ';
      } else if (!o.put(negative ? '-' : ' ')) {
        return -3;
      }
    } else if (!escaped && c == '$') {
      if (direct) {
        for (int j = 0; j < curlen; ++j)
          if (!o.put(' ')) return -3;
        pending = cur;
        plen = curlen;
        fill = ' ';
      } else if (!o.puts(cur)) {
        return -3;
      }
    } else {
      fill = c;
      if (!direct && !o.put(c)) return -3;
    }
    return 0;
  });
  if (prefix != 0) return prefix;

  // Integer part.
  long left = positions, int_left = int_digits;
  long di = 0;
  for (int i = ps; i < pe; ++i) {
    const char c = pic[i];
    if (c == '\\') {
      if (!o.put(pic[++i])) return -3;
    } else if (c == ',') {
      if (!sig) {
        if (!o.put(fill)) return -3;
      } else if (cf.thousands != '\0' && !o.put(cf.thousands)) {
        return -3;
      }
    } else {
      const bool receives = left <= int_left;
      if (!sig && (receives || c == '0')) {
        sig = true;
        overwrite(o, pending, plen);
      }
      char shown;
      if (receives) {
        shown = digit(di++);
        --int_left;
      } else {
        shown = (c == '#' && !sig) ? fill : '0';
      }
      if (!o.put(shown)) return -3;
      --left;
    }
  }

  // Decimal point.
  const bool remain = len > 0 && len > e;
  int i = pe;
  if (has_dot || remain || precision > 0) {
    if (!sig) {
      sig = true;
      overwrite(o, pending, plen);
    }
    if (precision != 0 && cf.point != '\0' && !o.put(cf.point)) return -3;
  }
  if (has_dot) ++i;

  // Decimal part: place k is the digit at index e + k - 1.
  long place = 1;
  bool closed = false;
  if (has_dot) {
    for (;;) {
      if (pic[i] == '\\') {
        if (!o.put(pic[i + 1])) return -3;
        i += 2;
      } else if (pic[i] == '0') {
        if (precision != 0 && !o.put(digit(e + place - 1))) return -3;
        ++place;
        if (precision > 0) --precision;
        ++i;
      } else {
        break;
      }
    }
    if (pic[i] == '5' || pic[i] == '#') {
      ++i;
      closed = true;
    }
  }
  if (!closed) {
    while (precision != 0 &&
           ((len > 0 && place <= len - e) || precision > 0)) {
      if (!o.put(digit(e + place - 1))) return -3;
      ++place;
      if (precision > 0) --precision;
    }
  }

  // Suffix.
  for (; pic[i] != '\0'; ++i) {
    const char c = pic[i];
    bool ok;
    if (c == '$') ok = o.puts(cur);
    else if (c == '-') ok = o.put(negative ? '-' : ' ');
    else if (c == '\\') ok = o.put(pic[++i]);
    else ok = o.put(c);
    if (!ok) return -3;
  }
  return o.finish();
}

int fmtnum(const char* pic, char* buf, int size, const char* digits,
           int decpos, int negative, int precision) {
  const int r = detail::fmtnum_plain(pic, buf, size, digits, decpos, negative,
                                     precision);
  if (r != detail::kNotPlain) return r;
  return detail::fmtnum_general(pic, buf, size, digits, decpos, negative,
                                precision);
}

}  // namespace conv
