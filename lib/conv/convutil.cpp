// convutil: helpers shared by the conversion sources (sub-field copy, name
// matching, bounded decimal output, significant digits of a double).
#include "conv/convint.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace conv::detail {

int subfield(const char* text, int n, char* out) {
  if (text == nullptr || n < 1) return -1;
  // Without separators and escapes the text is sub-field 1 and the only one.
  size_t plain = 0;
  while (text[plain] != '\0' && text[plain] != ';' && text[plain] != '\\') ++plain;
  if (text[plain] == '\0') {
    if (n != 1 || plain == 0 || plain > static_cast<size_t>(kFieldMax)) return -1;
    std::memcpy(out, text, plain + 1);
    return static_cast<int>(plain);
  }
  return escaped_subfield(text, n, out);
}

int escaped_subfield(const char* text, int n, char* out) {
  if (text == nullptr || n < 1) return -1;
  const char* p = text;
  // Pass n - 1 separators. A ";" right after a backslash is no separator.
  for (int k = 1; k < n; ++k) {
    for (;; ++p) {
      if (*p == '\0') return -1;
      if (*p == '\\' && p[1] == ';') {
        ++p;
        continue;
      }
      if (*p == ';') break;
    }
    ++p;
  }
  // Copy up to the next separator; "\;" is copied as ";" alone, every other
  // backslash stays for the reader of the sub-field.
  int len = 0;
  for (; *p != '\0' && *p != ';'; ++p) {
    if (*p == '\\' && p[1] == ';') ++p;
    if (len >= kFieldMax) return -1;
    out[len++] = *p;
  }
  if (len == 0) return -1;
  out[len] = '\0';
  return len;
}

bool Out::num(long v, int width, bool zero) {
  char tmp[24];
  int n = 0;
  const bool neg = v < 0;
  unsigned long u = neg ? 0UL - static_cast<unsigned long>(v)
                        : static_cast<unsigned long>(v);
  do {
    tmp[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  int total = n + (neg ? 1 : 0);
  if (!zero)
    for (int i = total; i < width; ++i)
      if (!put(' ')) return false;
  if (neg && !put('-')) return false;
  if (zero)
    for (int i = total; i < width; ++i)
      if (!put('0')) return false;
  while (n > 0)
    if (!put(tmp[--n])) return false;
  return true;
}

int match_list(const char* text, const char* names, int width, int count,
               int* length) {
  for (int i = 0; i < count; ++i) {
    const char* w = names + i * width;
    int n = 0;
    while (w[n] != '\0' && lower(text[n]) == lower(w[n])) ++n;
    if (n > 0 && w[n] == '\0') {
      *length = n;
      return i;
    }
  }
  return -1;
}

namespace {

// Whether |v| equals the 16-digit integer d times 10^k exactly, d odd.
bool exactly(double v, uint64_t d, int k) {
  int ex;
  double f = std::frexp(v, &ex);
  uint64_t m = static_cast<uint64_t>(std::ldexp(f, 53));
  int q = ex - 53;
  while ((m & 1) == 0) {
    m >>= 1;
    ++q;
  }
  if (q != k) return false;
  const int j = k >= 0 ? k : -k;
  if (j > 27) return false;
  unsigned __int128 p5 = 1;
  for (int i = 0; i < j; ++i) p5 *= 5;
  return k >= 0 ? d * p5 == m : d == m * p5;
}

}  // namespace

bool short_digits15(double v, char* digits, int* decpos) {
  int count;
  return short_digits15(v, digits, decpos, &count);
}

bool short_digits15(double v, char* digits, int* decpos, int* count) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,
                                      1e6, 1e7, 1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15};
  v = std::fabs(v);
  if (!(v > 0.0 && v < 1e15)) return false;
  for (int k = 0; k <= 15; ++k) {
    const double scaled = v * kPow10[k];
    if (scaled >= 1e15) return false;
    // Below 10^15 the signed conversions are exact and take one instruction.
    const int64_t whole = static_cast<int64_t>(scaled);
    // (A whole number divided by 1 is itself: no division for k = 0.)
    if (static_cast<double>(whole) != scaled ||
        (k > 0 && static_cast<double>(whole) / kPow10[k] != v))
      continue;
    // v is the double nearest to whole / 10^k, a decimal of at most 15
    // digits; a double lies within 2^-53 of that decimal (relatively),
    // less than half a unit of its 15th digit, so the decimal is v rounded
    // to 15 digits.
    char tmp[16];
    int n = 0;
    for (uint64_t u = static_cast<uint64_t>(whole); u != 0; u /= 10)
      tmp[n++] = static_cast<char>('0' + u % 10);
    for (int i = 0; i < n; ++i) digits[i] = tmp[n - 1 - i];
    std::memset(digits + n, '0', 15 - n);
    digits[15] = '\0';
    *decpos = n - k;
    *count = n;
    return true;
  }
  return false;
}

void digits15(double v, char* digits, int* decpos) {
  if (!short_digits15(v, digits, decpos)) rounded_digits15(v, digits, decpos);
}

int counted_digits15(double v, char* digits, int* decpos) {
  int count;
  if (short_digits15(v, digits, decpos, &count)) return count;
  rounded_digits15(v, digits, decpos);
  return 15;
}

void rounded_digits15(double v, char* digits, int* decpos) {
  v = std::fabs(v);
  if (v == 0.0) {
    std::memset(digits, '0', 15);
    digits[15] = '\0';
    *decpos = 0;
    return;
  }
  // Whole numbers of up to 15 digits (money in units, mostly) are exact.
  if (v < 1e15 && v == std::floor(v)) {
    uint64_t u = static_cast<uint64_t>(v);
    char tmp[16];
    int n = 0;
    while (u != 0) {
      tmp[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    }
    for (int i = 0; i < n; ++i) digits[i] = tmp[n - 1 - i];
    std::memset(digits + n, '0', 15 - n);
    digits[15] = '\0';
    *decpos = n;
    return;
  }
  // 16 correctly rounded digits decide the 15-digit rounding unless the
  // 16th is a 5: then the value may lie just below, just above or exactly
  // half-way (rounded away from zero here; to_chars would round to even).
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 15);
  *r.ptr = '\0';
  // buf: d.ddddddddddddddde[+-]xx
  int exp10 = std::atoi(buf + 18);
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf + 2, 14);
  digits[15] = '\0';
  bool up = buf[16] > '5';
  if (buf[16] == '5') {
    uint64_t d = static_cast<uint64_t>(buf[0] - '0');
    for (int i = 2; i <= 16; ++i) d = d * 10 + static_cast<uint64_t>(buf[i] - '0');
    if (exactly(v, d, exp10 - 15)) {
      up = true;
    } else {
      r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
      *r.ptr = '\0';
      exp10 = std::atoi(buf + 17);
      digits[0] = buf[0];
      std::memcpy(digits + 1, buf + 2, 14);
    }
  }
  if (up) {
    int i = 14;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exp10;
    }
  }
  *decpos = exp10 + 1;
}

void read_sign_picture(const char* picture, int sign, SignPicture* out) {
  out->length = sign_subfield(picture, sign, out->text);
  out->plain = out->length >= 0 && read_known(out->text, &out->zones);
}

namespace {

// A report formats most of its numbers by a few pictures of its own: the
// sub-fields of the pictures read last are kept by the picture's text and
// the sign (reading one depends on nothing else). Longer pictures are read
// each time.
const SignPicture& other_sign_picture(const char* picture, int sign,
                                      SignPicture* store) {
  constexpr size_t kKeptText = 64;
  struct Kept {
    size_t length = 0;  // 0: the entry is free
    int sign = 0;
    char text[kKeptText];
    SignPicture sub;
  };
  static Kept kept[4];
  static int next = 0;
  const size_t length = strnlen(picture, kKeptText);
  if (length == 0 || length == kKeptText) {
    read_sign_picture(picture, sign, store);
    return *store;
  }
  const int sign_class = sign < 0 ? -1 : sign == 0 ? 0 : 1;
  for (const Kept& k : kept)
    if (k.length == length && k.sign == sign_class &&
        std::memcmp(k.text, picture, length) == 0)
      return k.sub;
  Kept& k = kept[next];
  next = (next + 1) % 4;
  read_sign_picture(picture, sign, &k.sub);
  std::memcpy(k.text, picture, length);
  k.length = length;
  k.sign = sign_class;
  return k.sub;
}

}  // namespace

const SignPicture& sign_picture(const char* picture, int sign,
                                SignPicture* store) {
  // The set's three number pictures, each by sign: below, equal to and above
  // 0. The set lives in one place, so its texts are known by their address.
  struct Kept {
    bool read = false;
    uint32_t generation = 0;
    SignPicture sub;
  };
  static Kept kept[3][3];
  const CountryFormat& cf = country_unselected();
  const int which = picture == cf.real      ? 0
                    : picture == cf.money   ? 1
                    : picture == cf.integer ? 2
                                            : -1;
  if (which < 0) return other_sign_picture(picture, sign, store);
  Kept& k = kept[which][sign < 0 ? 0 : sign == 0 ? 1 : 2];
  const uint32_t generation = country_generation();
  if (!k.read || k.generation != generation) {
    read_sign_picture(picture, sign, &k.sub);
    k.read = true;
    k.generation = generation;
  }
  return k.sub;
}

int picture_digits(double value, const char* picture, SignPicture* store,
                   const SignPicture** pic, char* digits, int* decpos) {
  *pic = &sign_picture(picture, value < 0.0 ? -1 : value != 0.0, store);
  if ((*pic)->length < 0) return -4;
  if (!std::isfinite(value)) return -3;
  return counted_digits15(value, digits, decpos);
}

}  // namespace conv::detail
