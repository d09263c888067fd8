// value_text: field values as text and back, in forms that keep every
// value exactly (see value_text.h), by the library's typed conversions
// where those are exact and by the plain forms here where they are not.
#include "value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "conv/conv.h"
#include "d/d.h"
#include "dt/dt.h"

namespace zdb {
namespace {

// True when the conversion used the whole text (trailing blanks allowed).
bool whole(const std::string& text, int used) {
  // A negative count is the sign of failure, including the starting value in text_to_field that no
  // conversion replaced.
  if (used < 0) return false;
  // With used at 2, "12  " passes because blanks alone follow the number, and "12x" is refused.
  for (size_t i = static_cast<size_t>(used); i < text.size(); ++i)
    if (text[i] != ' ') return false;
  return true;
}

// Moves the decimal point of the C-form number text (sign, digits, '.',
// digits) left by shift places and writes it with the given point. Money
// keeps at least shift decimals.
std::string place_point(const std::string& c, char point, int shift) {
  // Works on the text, not on the value, so no digit is lost to rounding. With shift 2, "12345.6"
  // splits into "12345" and "6"; the last two whole digits go in front of the decimals and the
  // result is 123.456.
  std::string sign, digits = c, frac;
  if (!digits.empty() && digits[0] == '-') {
    sign = "-";
    digits.erase(0, 1);
  }
  size_t dot = digits.find('.');
  if (dot != std::string::npos) {
    frac = digits.substr(dot + 1);
    digits.erase(dot);
  }
  if (shift > 0) {
    // Zeros in front make sure there are shift digits to cut off: with shift 2, "5" becomes "05",
    // which gives 0.05.
    if (digits.size() < static_cast<size_t>(shift)) digits.insert(0, static_cast<size_t>(shift) - digits.size(), '0');
    frac = digits.substr(digits.size() - static_cast<size_t>(shift)) + frac;
    digits.erase(digits.size() - static_cast<size_t>(shift));
    // The cut can leave nothing, or zeros alone, before the point; a single 0 is then written
    // there.
    size_t nz = digits.find_first_not_of('0');
    digits = nz == std::string::npos ? "0" : digits.substr(nz);
  }
  return frac.empty() ? sign + digits : sign + digits + point + frac;
}

// The sign of a nan shows in no comparison, so it is taken from the sign bit; read_plain takes
// "-nan" back.
std::string special(double v) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  return v < 0 ? "-inf" : "inf";
}

// The text of a plain decimal in C form (point '.', point moved right by
// shift), ready for from_chars, written at out (which holds text.size() +
// shift + 3 bytes); its length, or -1 when the text is not a plain decimal.
int to_c_form(const std::string& text, char point, int shift, char* out) {
  // The three spare bytes of out are for a sign, a leading zero and a point. With shift 2,
  // "1.2345" gives 123.45 and "1.5" gives 150.
  size_t i = 0;
  int n = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    // A plus is skipped and not copied, since from_chars accepts no plus sign.
    if (text[i] == '-') out[n++] = '-';
    ++i;
  }
  if (text.compare(i, std::string::npos, "inf") == 0 || text.compare(i, std::string::npos, "nan") == 0) {
    std::memcpy(out + n, text.data() + i, 3);
    return n + 3;
  }
  // The digits before the point, then those after it.
  const size_t first = i;
  size_t dot = std::string::npos;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch >= '0' && ch <= '9') continue;
    // The first point is remembered. A second one, a blank, an exponent or a thousands separator
    // ends in -1, which sends read_number on to the country's format.
    if (ch == point && dot == std::string::npos) {
      dot = i;
      continue;
    }
    return -1;
  }
  const size_t int_end = dot == std::string::npos ? text.size() : dot;
  const size_t frac_at = dot == std::string::npos ? text.size() : dot + 1;
  const size_t int_len = int_end - first, frac_len = text.size() - frac_at;
  // An empty text, a lone sign and a lone point hold no digit and are no number.
  if (int_len == 0 && frac_len == 0) return -1;
  const auto moved = static_cast<size_t>(shift > 0 ? shift : 0);
  const int start = n;
  std::memcpy(out + n, text.data() + first, int_len);
  n += static_cast<int>(int_len);
  // The first `moved' decimals join the whole part (zeros where there are
  // fewer).
  for (size_t k = 0; k < moved; ++k) out[n++] = k < frac_len ? text[frac_at + k] : '0';
  // A text such as ".5" read without a shift gets its whole part here and becomes 0.5.
  if (n == start) out[n++] = '0';
  // The point is written only when decimals are left after the move, so "1.50" with shift 2 ends
  // as 150.
  if (frac_len > moved) {
    out[n++] = '.';
    std::memcpy(out + n, text.data() + frac_at + moved, frac_len - moved);
    n += static_cast<int>(frac_len - moved);
  }
  return n;
}

// Shifts the point in the text and lets from_chars round once, straight to T. Multiplying a parsed
// 0.29 by 100 could miss 29 by a last bit; parsing "29" cannot. *out is left alone on failure.
template <typename T>
bool read_plain(const std::string& text, char point, int shift, T* out) {
  char small[128];
  std::vector<char> large;
  const size_t room = text.size() + static_cast<size_t>(shift > 0 ? shift : 0) + 3;
  char* b = small;
  // Short numbers use the stack buffer; a text with hundreds of digits, as plain_decimal may write
  // for very large or small values, takes the heap one.
  if (room > sizeof small) {
    large.resize(room);
    b = large.data();
  }
  const int n = to_c_form(text, point, shift, b);
  if (n < 0) return false;
  const char* e = b + n;
  const bool negative = *b == '-';
  // The length is tested first so that memcmp stays within the bytes written. These two forms are
  // parsed without their sign and negated afterwards, which sets the sign bit of a nan too.
  const bool special_value = negative && n == 4 && (std::memcmp(b, "-inf", 4) == 0 || std::memcmp(b, "-nan", 4) == 0);
  T v{};
  auto r = std::from_chars(special_value ? b + 1 : b, e, v);
  // A number out of T's range fails here as well as one with characters left over.
  if (r.ec != std::errc() || r.ptr != e) return false;
  if (special_value) v = -v;
  *out = v;
  return true;
}

// Days from 1 March of year 0 in the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t y, int m, int d) {
  // January and February count as the end of the year before, which puts the leap day last in its
  // year.
  y -= m <= 2;
  // An era is 400 years or 146097 days. Division truncates toward zero, so negative years are
  // lowered by 399 first to round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day within the year from 1 March: 1 March gives 0, and 1 April gives (153 + 2) / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

// Reads a number of money or real type: the plain form, else the country's.
bool read_number(const std::string& text, int type, int length, uint8_t* out) {
  // Money is stored as a count of its smallest units, so its decimals are shifted into the whole
  // part; a real has no shift.
  const int shift = type == kTypeMoney ? conv::fcscale() : 0;
  const char point = conv::fcpoint();
  if (length == 4) {
    float f = 0;
    // Empty text stores zero. A 4-byte field is parsed as float directly, as going through double
    // could round twice.
    if (text.empty() || read_plain(text, point, shift, &f)) {
      std::memcpy(out, &f, 4);
      return true;
    }
  } else {
    double v = 0;
    if (text.empty() || read_plain(text, point, shift, &v)) {
      std::memcpy(out, &v, 8);
      return true;
    }
  }
  // The plain form did not fit, so the country's conversion reads into a double, which is narrowed
  // below for a 4-byte field.
  double v = 0;
  int used = type == kTypeMoney ? conv::atomoney(text.c_str(), conv::fcmoney(), &v, 8)
                                : conv::atoreal(text.c_str(), conv::fcreal(), &v, 8);
  if (!whole(text, used)) return false;
  if (length == 8) {
    std::memcpy(out, &v, 8);
  } else {
    float f = static_cast<float>(v);
    std::memcpy(out, &f, 4);
  }
  return true;
}

}  // namespace

std::string plain_decimal(double v, char point, int shift) {
  if (!std::isfinite(v)) return special(v);
  // Without a precision, to_chars gives the shortest digits that read back the same. The longest
  // fixed form of a double, one near the smallest magnitudes, stays under 400 characters.
  char b[400];
  auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
  return place_point(std::string(b, r.ptr), point, shift);
}

// Kept apart from the double form so that the digits are the float's own: 0.1f gives 0.1, where
// its value widened to double would give 0.10000000149011612.
std::string plain_decimal(float v, char point) {
  if (!std::isfinite(v)) return special(v);
  char b[400];
  auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
  return place_point(std::string(b, r.ptr), point, 0);
}

bool read_plain_decimal(const std::string& text, char point, int shift, double* out) {
  return read_plain(text, point, shift, out);
}

bool read_plain_decimal(const std::string& text, char point, int shift, float* out) {
  return read_plain(text, point, shift, out);
}

std::string iso_date(int32_t date) {
  int m, d, y;
  if (conv::dttomdy(date, &m, &d, &y) == 0) return "";
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
  return b;
}

bool read_iso_date(const std::string& text, int32_t* out) {
  size_t dash = text.find('-');
  // The year has 4 to 8 digits, and "-mm-dd" makes up the other six characters. A missing dash
  // gives npos, which is above 8 and fails too.
  if (dash < 4 || dash > 8 || text.size() != dash + 6 || text[dash + 3] != '-') return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != dash && i != dash + 3 && (text[i] < '0' || text[i] > '9')) return false;
  const int64_t y = std::stoll(text.substr(0, dash));
  const int m = std::stoi(text.substr(dash + 1, 2)), d = std::stoi(text.substr(dash + 4, 2));
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  // Day 1 is 1 January 1800. The count is kept in 64 bits because an 8-digit year passes the range
  // of a 32-bit date.
  const int64_t n = days_from_civil(y, m, d) - days_from_civil(1800, 1, 1) + 1;
  if (n < 1 || n > INT32_MAX) return false;
  int mm, dd, yy;
  // Converting back catches days a month does not have: 2023-02-30 counts to the same number as 2
  // March and is refused.
  if (conv::dttomdy(static_cast<int32_t>(n), &mm, &dd, &yy) == 0 || mm != m || dd != d || yy != y) return false;
  *out = static_cast<int32_t>(n);
  return true;
}

bool text_to_field(const std::string& text, int type, int length, uint8_t* out, std::string& error) {
  const char* t = text.c_str();
  // A case that breaks off over a wrong length leaves this negative value, so the check after the
  // switch reports the text as unreadable.
  int used = -7;
  switch (type) {
    case kTypeChar:
      if (text.size() > static_cast<size_t>(length)) {
        error = "longer than " + std::to_string(length) + " characters";
        return false;
      }
      strbcpy(reinterpret_cast<char*>(out), t, static_cast<size_t>(length));
      return true;
    case kTypeString:
      // A text of exactly length bytes is allowed and leaves no zero at the end; field_to_text
      // therefore bounds its search by length.
      if (text.size() > static_cast<size_t>(length)) {
        error = "longer than " + std::to_string(length) + " characters";
        return false;
      }
      std::memset(out, 0, static_cast<size_t>(length));
      std::memcpy(out, t, text.size());
      return true;
    case kTypeInteger:
    case kTypeLong:
      if (length != 2 && length != 4) break;
      // Empty text stores zero and counts as 0 characters used, which whole accepts.
      used = text.empty() ? (std::memset(out, 0, length), 0) : conv::atolong(t, conv::fclong(), out, length);
      break;
    case kTypeDate: {
      if (length != 4) break;
      int32_t v = 0;
      // The ISO form that field_to_text writes is tried before the country's format, so a dump
      // reads back alike under any country setting.
      if (text.empty() || read_iso_date(text, &v)) {
        std::memcpy(out, &v, 4);
        used = 0;
        return true;
      }
      used = conv::atodate(t, conv::fcdate(), out, 4);
      break;
    }
    case kTypeTime:
      if (length != 4) break;
      used = text.empty() ? (std::memset(out, 0, 4), 0) : conv::atotime(t, conv::fctime(), out, 4);
      break;
    case kTypeMoney:
    case kTypeReal:
      if (length != 8 && length != 4) break;
      if (read_number(text, type, length, out)) return true;
      break;
    case kTypeBoolean:
      if (length < 1) break;
      // The truth value goes into the first byte alone, the one field_to_text looks at; the others
      // are zeroed.
      std::memset(out, 0, static_cast<size_t>(length));
      used = text.empty() ? 0 : conv::atobool(t, conv::fcbool(), out, 1);
      break;
    default:
      error = "a field of type " + std::to_string(type) + " cannot be read from text";
      return false;
  }
  if (!whole(text, used)) {
    error = "`" + text + "' is not a value of this field's type";
    return false;
  }
  return true;
}

std::string field_to_text(const uint8_t* in, int type, int length) {
  switch (type) {
    case kTypeChar: {
      std::vector<char> z(static_cast<size_t>(length) + 1);
      strzcpy(z.data(), reinterpret_cast<const char*>(in), static_cast<size_t>(length));
      return z.data();
    }
    case kTypeString:
      return std::string(reinterpret_cast<const char*>(in), strnlen(reinterpret_cast<const char*>(in), length));
    case kTypeInteger:
    case kTypeLong:
      if (length == 2) {
        int16_t v;
        // Copied rather than read through a pointer, since a field may start at any offset in its
        // record.
        std::memcpy(&v, in, 2);
        return std::to_string(v);
      }
      if (length == 4) {
        int32_t v;
        std::memcpy(&v, in, 4);
        return std::to_string(v);
      }
      return "";
    case kTypeDate: {
      int32_t v;
      std::memcpy(&v, in, 4);
      return iso_date(v);
    }
    case kTypeTime: {
      int32_t v;
      std::memcpy(&v, in, 4);
      return v <= 0 ? "" : conv::timetoa(v);
    }
    case kTypeMoney:
    case kTypeReal: {
      const int shift = type == kTypeMoney ? conv::fcscale() : 0;
      if (length == 4) {
        float f;
        std::memcpy(&f, in, 4);
        // An unshifted float uses its own short form; money in four bytes is widened, and its
        // longer digits still read back to the same float.
        if (shift == 0) return plain_decimal(f, conv::fcpoint());
        return plain_decimal(static_cast<double>(f), conv::fcpoint(), shift);
      }
      if (length != 8) return "";
      double v;
      std::memcpy(&v, in, 8);
      return plain_decimal(v, conv::fcpoint(), shift);
    }
    case kTypeBoolean:
      return conv::booltoa(in[0] != 0);
    default:
      return "";
  }
}

std::string record_key_text(const FileControlBlock* f, const uint8_t* record) {
  std::string out;
  auto add = [&](const std::string& t) { out += (out.empty() ? "" : ",") + t; };
  if (f->key_lists.empty()) return out;
  for (const KeyPart& p : f->key_lists[0]) {
    const uint8_t* at = record + f->data_offset + p.offset;
    // An array in the key adds one text per element: three elements of 4 bytes are read at offsets
    // 0, 4 and 8 from the part.
    if (p.element_count > 1 && p.element_size > 0) {
      for (int e = 0; e < p.element_count; ++e) add(field_to_text(at + e * p.element_size, p.type, p.element_size));
    } else {
      add(field_to_text(at, p.type, p.length));
    }
  }
  return out;
}

}  // namespace zdb
