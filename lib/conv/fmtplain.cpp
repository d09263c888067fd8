// fmtplain: fmtnum's quick way for the plain pictures that the countries'
// own pictures are ("-##,###,###,###,##0", "-###,###,###,##0.00"): an
// optional floating minus, digit positions and commas, and an optional
// decimal part of "." and 0s closed by 5 or #. It takes the same steps as
// the general way, with the zones found in one pass over the picture, and
// hands back detail::kNotPlain for every other picture or whenever the text
// would not come out whole (too many digits, too small a buffer), so that
// the general way alone decides every failure.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv::detail {
namespace {

// Reads pic as a plain picture; false when it is any other kind.
bool read_plain(const char* pic, PlainPicture* out) {
  PlainPicture p;
  int i = 0;
  if (pic[0] == '-') {
    p.sign = true;
    i = 1;
  }
  if (!is_position(pic[i])) return false;
  p.int_begin = i;
  bool zero_seen = false;
  for (;; ++i) {
    const char c = pic[i];
    if (c == '#' || c == '0') {
      if (c == '0' && !zero_seen) {
        zero_seen = true;
        p.first_zero = p.positions;
      }
      ++p.positions;
    } else if (c != ',') {
      break;
    }
  }
  if (!zero_seen) p.first_zero = p.positions;
  p.int_end = i;
  if (pic[i] == '.') {
    p.has_dot = true;
    ++i;
    while (pic[i] == '0') {
      ++p.zeros;
      ++i;
    }
    if (pic[i] == '5' || pic[i] == '#') p.close = pic[i++];
  }
  if (pic[i] != '\0') return false;
  // The zones are kept for pictures no longer than a field; a longer one
  // (a picture of many positions) takes the general way.
  if (i > kFieldMax) return false;
  // Where the shown part of the integer part starts for each count of
  // digits, as fmtnum_zones finds it.
  for (int d = 0; d <= p.positions; ++d) {
    const int first_digit = p.positions - d;
    const int first_shown = first_digit < p.first_zero ? first_digit : p.first_zero;
    int shown_at = p.int_end, commas = 0;
    for (int k = p.positions - first_shown; k > 0; --shown_at)
      if (pic[shown_at - 1] != ',') --k;
    for (int j = shown_at; j < p.int_end; ++j) commas += pic[j] == ',';
    p.shown_at[d] = static_cast<uint8_t>(shown_at);
    p.commas_shown[d] = static_cast<uint8_t>(commas);
  }
  for (int j = p.int_begin; j < p.int_end; ++j) p.commas = p.commas || pic[j] == ',';
  *out = p;
  return true;
}

}  // namespace

// The plain pictures read last, with what was read: a report formats most
// of its numbers by a few pictures (those of reals, money and integers).
struct KnownPicture {
  char text[kFieldMax + 1] = "";
  bool plain = false;
  PlainPicture zones;
};
namespace {
KnownPicture g_known[4];
int g_next_known = 0;
}  // namespace

bool read_known(const char* pic, PlainPicture* out) {
  for (const KnownPicture& k : g_known) {
    if (k.text[0] != '\0' && std::strcmp(k.text, pic) == 0) {
      *out = k.zones;
      return k.plain;
    }
  }
  const bool plain = read_plain(pic, out);
  const size_t length = strnlen(pic, kFieldMax + 1);
  if (length > 0 && length <= static_cast<size_t>(kFieldMax)) {
    KnownPicture& k = g_known[g_next_known];
    g_next_known = (g_next_known + 1) % 4;
    std::memcpy(k.text, pic, length + 1);
    k.plain = plain;
    if (plain) k.zones = *out;
  }
  return plain;
}

int fmtnum_plain(const char* pic, char* buf, int size, const char* digits,
                 int decpos, int negative, int precision) {
  PlainPicture pp;
  if (pic == nullptr || !read_known(pic, &pp)) return kNotPlain;
  return fmtnum_zones(pic, pp, buf, size, digits, -1, decpos, negative,
                      precision);
}

int fmtnum_zones(const char* pic, const PlainPicture& pp, char* buf, int size,
                 const char* digits, int count, int decpos, int negative,
                 int precision) {
  if (buf == nullptr || size < 1 || digits == nullptr) return kNotPlain;
  if (precision < 0) precision = -1;
  long e = decpos;
  if (e > pp.positions) return kNotPlain;

  // The digits, with one spare place in front for a rounding carry; the
  // digits of a double are 15, longer texts take the general way. They are
  // copied a character at a time, so that each read takes a byte that the
  // digits' writer stored alone.
  constexpr long kMaxPlainDigits = 40;
  char store[kMaxPlainDigits + 2];
  char* d = store + 1;
  long len = 0;  // up to the last digit that is not 0
  if (count >= 0 && count <= kMaxPlainDigits) {
    // Digits known to be count decimal digits: copied at once.
    std::memcpy(d, digits, static_cast<size_t>(count));
    len = count;
    while (len > 0 && d[len - 1] == '0') --len;
  } else {
    for (long k = 0; digits[k] != '\0'; ++k) {
      const char c = digits[k];
      if (k >= kMaxPlainDigits || !is_digit(c)) return kNotPlain;
      d[k] = c;
      if (c != '0') len = k + 1;
    }
  }

  // Rounding place: the precision, or the 0s before a closing 5 unless the
  // precision stops among them.
  long n = precision;
  if (pp.close == '5' && !(precision >= 0 && precision < pp.zeros)) n = pp.zeros;
  round_digits(d, len, e, n);
  auto digit = [&](long k) -> char { return (k >= 0 && k < len) ? d[k] : '0'; };

  const long int_digits = e > 0 ? e : 0;
  if (int_digits > pp.positions) return kNotPlain;
  const CountryFormat& cf = country();
  Out o{buf, size - 1};
  const char sign_char = negative ? '-' : ' ';

  // Integer part: the digits fill the last int_digits positions; a position
  // is shown from the first that receives a digit or is a 0. Everything
  // left of that one is blank, commas included, and a floating minus puts
  // the sign on the last of those blanks (its own, when there is no other).
  const long first_digit = pp.positions - int_digits;
  const long first_shown = first_digit < pp.first_zero ? first_digit : pp.first_zero;
  int shown_at = pp.int_end;  // index of the first shown position
  for (long k = pp.positions - first_shown; k > 0; --shown_at)
    if (pic[shown_at - 1] != ',') --k;
  const int blanks = (pp.sign ? 1 : 0) + shown_at - pp.int_begin;
  if (blanks > o.cap) return kNotPlain;
  std::memset(o.buf, ' ', static_cast<size_t>(blanks));
  o.len = blanks;
  if (pp.sign && first_shown < pp.positions) o.buf[blanks - 1] = sign_char;
  long pos = first_shown;
  for (int i = shown_at; i < pp.int_end; ++i) {
    if (pic[i] == ',') {
      if (cf.thousands != '\0' && !o.put(cf.thousands)) return kNotPlain;
      continue;
    }
    if (!o.put(pos >= first_digit ? digit(pos - first_digit) : '0')) return kNotPlain;
    ++pos;
  }
  const bool sig = first_shown < pp.positions;

  // Decimal point.
  const bool remain = len > 0 && len > e;
  if (pp.has_dot || remain || precision > 0) {
    if (!sig && pp.sign) o.buf[o.len - 1] = sign_char;
    if (precision != 0 && cf.point != '\0' && !o.put(cf.point)) return kNotPlain;
  }

  // Decimal part: place k is the digit at index e + k - 1.
  long place = 1;
  for (int z = 0; z < pp.zeros; ++z) {
    if (precision != 0 && !o.put(digit(e + place - 1))) return kNotPlain;
    ++place;
    if (precision > 0) --precision;
  }
  if (pp.close == '\0') {
    while (precision != 0 && ((len > 0 && place <= len - e) || precision > 0)) {
      if (!o.put(digit(e + place - 1))) return kNotPlain;
      ++place;
      if (precision > 0) --precision;
    }
  }
  return o.finish();
}

int fmtnum_whole(const char* pic, const PlainPicture& pp, char* buf, int size,
                 uint64_t units, int scale, int negative) {
  static constexpr uint64_t kPow10[] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL,
                                        1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL,
                                        10000000000ULL, 100000000000ULL, 1000000000000ULL,
                                        10000000000000ULL, 100000000000000ULL,
                                        1000000000000000ULL};
  if (buf == nullptr || size < 1 || scale < 0 || scale > 15 || units >= kPow10[15]) return kNotPlain;
  // Every decimal of the count must land on a 0 of the picture: no rounding
  // and no cut, and the 0s beyond them show 0.
  const int zeros = pp.has_dot ? pp.zeros : 0;
  if (scale > zeros) return kNotPlain;
  uint64_t whole = units, fraction = 0;
  if (scale > 0) {
    whole = units / kPow10[scale];
    fraction = units - whole * kPow10[scale];
  }
  // Decimal digits of whole: from its bit length, then one compare.
  const int bits = 64 - __builtin_clzll(whole | 1);
  int digits = (bits * 1233) >> 12;  // below or at the digit count
  digits += whole >= kPow10[digits];
  if (digits > pp.positions) return kNotPlain;

  // The zones as fmtnum_zones lays them out: blanks up to the first shown
  // position (commas among them), the floating minus on the last of them.
  const int shown_at = pp.shown_at[digits];
  const int blanks = (pp.sign ? 1 : 0) + shown_at - pp.int_begin;
  const CountryFormat& cf = country();
  const char thousands = cf.thousands;
  const int commas = thousands != '\0' ? pp.commas_shown[digits] : 0;
  const int positions_shown = pp.int_end - shown_at - pp.commas_shown[digits];
  const bool point = pp.has_dot && cf.point != '\0';
  const int length = blanks + positions_shown + commas + (point ? 1 : 0) + zeros;
  if (length > size - 1) return kNotPlain;

  // The blanks first: sixteen at once where the buffer has room for them
  // (what lies past the blanks is written over below).
  if (blanks <= 16 && size >= 16) {
    std::memcpy(buf, "                ", 16);
  } else {
    std::memset(buf, ' ', static_cast<size_t>(blanks));
  }
  // Then from the end: 0s past the scale, the decimals, the point, then
  // the integer part, whose positions left of the digits show 0.
  char* q = buf + length;
  *q = '\0';
  for (int z = zeros; z > scale; --z) *--q = '0';
  for (int k = scale; k > 0; --k) {
    *--q = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  if (point) *--q = cf.point;
  if (!pp.commas) {
    // Two digits at a time.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int k = positions_shown;
    for (; k >= 2; k -= 2) {
      q -= 2;
      std::memcpy(q, kPairs + 2 * (whole % 100), 2);
      whole /= 100;
    }
    if (k == 1) *--q = static_cast<char>('0' + whole % 10);
  } else {
    for (int i = pp.int_end - 1; i >= shown_at; --i) {
      if (pic[i] == ',') {
        if (thousands != '\0') *--q = thousands;
        continue;
      }
      *--q = static_cast<char>('0' + whole % 10);
      whole /= 10;
    }
  }
  if (pp.sign && (positions_shown > 0 || pp.has_dot)) buf[blanks - 1] = negative ? '-' : ' ';
  return length;
}

}  // namespace conv::detail
