// format_value: the text of a report field. Numbers come from the country's
// pictures, right-justified; texts, dates, booleans and times from their
// texts or patterns, left-justified and cut by the precision. The width pads
// the text and never cuts it.
#include "output/format_value.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "conv/conv.h"
#include "values/value_access.h"

namespace {

constexpr int kWorkBytes = 100;  // work buffer of the type conversions

// The conversion's text (n characters, or a failure when negative) without
// its leading blanks; empty when the conversion failed.
std::string_view without_leading_blanks(const char* buf, int n) {
  if (n <= 0) return std::string_view();
  const size_t length = static_cast<size_t>(n);
  size_t blanks = 0;
  // Eight blanks at a time, then one by one.
  while (length - blanks >= 8 && std::memcmp(buf + blanks, "        ", 8) == 0) blanks += 8;
  while (blanks < length && buf[blanks] == ' ') ++blanks;
  return std::string_view(buf + blanks, length - blanks);
}

std::string_view conversion_text(const char* buf, int n) {
  return n < 0 ? std::string_view() : std::string_view(buf, static_cast<size_t>(n));
}

// Copies of the few bytes of a field: up to 32 by two stores that may
// overlap, without a call.
inline void copy_short(char* to, const char* from, size_t n) {
  if (n > 16 && n <= 32) {
    char a[16], b[16];
    std::memcpy(a, from, 16);
    std::memcpy(b, from + n - 16, 16);
    std::memcpy(to, a, 16);
    std::memcpy(to + n - 16, b, 16);
  } else if (n >= 8 && n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else if (n < 4) {
    if (n > 0) to[0] = from[0];
    if (n > 1) to[1] = from[1];
    if (n > 2) to[2] = from[2];
  } else {
    std::memcpy(to, from, n);
  }
}
inline void fill_blanks(char* to, size_t n) {
  static constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  static constexpr char kSixteen[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (n > 16 && n <= 32) {
    std::memcpy(to, kSixteen, 16);
    std::memcpy(to + n - 16, kSixteen, 16);
  } else if (n >= 8 && n <= 16) {
    std::memcpy(to, &kBlanks, 8);
    std::memcpy(to + n - 8, &kBlanks, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, &kBlanks, 4);
    std::memcpy(to + n - 4, &kBlanks, 4);
  } else if (n < 4) {
    if (n > 0) to[0] = ' ';
    if (n > 1) to[1] = ' ';
    if (n > 2) to[2] = ' ';
  } else {
    std::memset(to, ' ', n);
  }
}

// The field text t (at most kFieldChars characters) cut by the precision
// when cuts, and padded to the width on the side justification leaves.
int place_field(std::string_view t, bool left, bool cuts, int w, int p, char* out) {
  if (cuts && p >= 0 && static_cast<size_t>(p) < t.size()) t = t.substr(0, static_cast<size_t>(p));
  if (w < 0) left = !left;
  const int field = std::abs(w) > kFieldChars ? kFieldChars : std::abs(w);
  const int n = static_cast<int>(t.size());
  const int pad = field > n ? field - n : 0;
  char* text_at = left ? out : out + pad;
  copy_short(text_at, t.data(), t.size());
  fill_blanks(left ? out + n : out, static_cast<size_t>(pad));
  out[n + pad] = '\0';
  return n + pad;
}

}  // namespace

int format_value(const Value& v, const Value* width, const Value* precision, char* out) {
  int p = precision ? value_as_int(*precision) : -1;
  if (precision && p < 0) p = 0;
  return format_field(v, width ? value_as_int(*width) : 0, p, out);
}

int format_field(const Value& v, int w, int p, char* out) {
  char work[kWorkBytes];
  std::string_view t;
  bool left = true;
  bool cuts = true;
  switch (v.type) {
    case ValueType::Char:
    case ValueType::String: {
      const char* text = value_text(v);
      t = text ? std::string_view(text, strnlen(text, kFieldChars)) : std::string_view();
      break;
    }
    case ValueType::Integer:
    case ValueType::LongInteger:
    {
      const int n = conv::longtoa_trimmed(value_as_long(v), work, kWorkBytes);
      t = n > 0 ? std::string_view(work, static_cast<size_t>(n)) : std::string_view();
    }
      left = cuts = false;
      break;
    case ValueType::Real:
      t = without_leading_blanks(work, conv::realtoa(value_number(v), conv::fcrealpic(), work, kWorkBytes, p));
      left = cuts = false;
      break;
    case ValueType::Money:
      t = without_leading_blanks(work, conv::moneytoa(value_number(v), conv::fcmoneypic(), work, kWorkBytes, p));
      left = cuts = false;
      break;
    case ValueType::Date:
      t = conversion_text(work, conv::datetoa(value_as_date(v), conv::fcdate(), work, kWorkBytes - 1));
      break;
    case ValueType::Boolean:
      t = conversion_text(work, conv::booltoa(value_as_boolean(v), conv::fcbool(), work, kWorkBytes - 1));
      break;
    case ValueType::Time:
      t = conversion_text(work, conv::timetoa(value_as_time(v), conv::fctime(), work, kWorkBytes - 1));
      break;
    default:  // no value, or a type code no conversion knows: empty text
      break;
  }
  if (t.size() > static_cast<size_t>(kFieldChars)) t = t.substr(0, kFieldChars);
  return place_field(t, left, cuts, w, p, out);
}

int format_text_field(std::string_view t, int w, int p, char* out) { return place_field(t, true, true, w, p, out); }

std::string_view format_using(const Value& v, const Value& format, char* buf) {
  return format_using_text(v, value_as_text(format), buf);
}

std::string_view format_using_text(const Value& v, const char* f, char* buf) {
  int n = -1;
  switch (v.type) {
    case ValueType::Char:
    case ValueType::String: {
      const char* text = value_text(v);
      return text ? std::string_view(text) : std::string_view();
    }
    case ValueType::Integer:
    case ValueType::LongInteger: n = conv::longtoa(value_as_long(v), f, buf, kUsingBytes); break;
    case ValueType::Real: n = conv::realtoa(value_as_real(v), f, buf, kUsingBytes, -1); break;
    case ValueType::Money: n = conv::moneytoa(value_as_money(v), f, buf, kUsingBytes, -1); break;
    case ValueType::Date: n = conv::datetoa(value_as_date(v), f, buf, kUsingBytes - 1); break;
    case ValueType::Time: n = conv::timetoa(value_as_time(v), f, buf, kUsingBytes - 1); break;
    // A boolean prints the country's yes or no word, as it would without USING.
    case ValueType::Boolean: n = conv::booltoa(value_as_boolean(v), conv::fcbool(), buf, kUsingBytes - 1); break;
    default: break;
  }
  return n > 0 ? std::string_view(buf, static_cast<size_t>(n)) : std::string_view();
}

std::string_view format_using_prepared(const Value& v, UsingFormat& f, char* buf) {
  int n;
  switch (v.type) {
    case ValueType::Integer:
    case ValueType::LongInteger:
    case ValueType::Money:
      if (!f.number_read) {
        conv::numfmt(f.text, &f.number);
        f.number_read = true;
      }
      if (!f.number.ready) break;
      n = v.type == ValueType::Money ? conv::moneytoa(value_as_money(v), f.number, buf, kUsingBytes, -1)
                                     : conv::longtoa(value_as_long(v), f.number, buf, kUsingBytes);
      return n > 0 ? std::string_view(buf, static_cast<size_t>(n)) : std::string_view();
    case ValueType::Date:
      if (!f.date_read) {
        conv::datefmt(f.text, &f.date);
        f.date_read = true;
      }
      if (!f.date.ready) break;
      n = conv::datetoa(value_as_date(v), f.date, buf, kUsingBytes - 1);
      return n > 0 ? std::string_view(buf, static_cast<size_t>(n)) : std::string_view();
    default:
      break;
  }
  return format_using_text(v, f.text, buf);
}
