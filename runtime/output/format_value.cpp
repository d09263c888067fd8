// format_value: the text of a report field. Numbers come from the country's
// pictures, right-justified; texts, dates, booleans and times from their
// texts or patterns, left-justified and cut by the precision. The width pads
// the text and never cuts it.
#include "output/format_value.h"

#include <cstdlib>
#include <cstring>

#include "conv/conv.h"
#include "values/value_access.h"

namespace {

constexpr int kWorkBytes = 100;  // work buffer of the type conversions

// n is a conversion's result: a failed one (negative) gives the empty text.
std::string_view without_leading_blanks(const char* buf, int n) {
  if (n < 0) return {};
  std::string_view t(buf, static_cast<size_t>(n));
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  return t;
}

std::string_view conversion_text(const char* buf, int n) {
  return n < 0 ? std::string_view() : std::string_view(buf, static_cast<size_t>(n));
}

}  // namespace

int format_value(const Value& v, const Value* width, const Value* precision, char* out) {
  const int w = width ? value_as_int(*width) : 0;
  int p = precision ? value_as_int(*precision) : -1;
  if (precision && p < 0) p = 0;

  char work[kWorkBytes];
  std::string_view t;
  bool left = true;
  bool cuts = true;
  switch (v.type) {
    case ValueType::Char:
    case ValueType::String: {
      const char* text = value_text_ref(v);
      t = text ? std::string_view(text, strnlen(text, kFieldChars)) : std::string_view();
      break;
    }
    case ValueType::Integer:
    case ValueType::LongInteger:
      t = without_leading_blanks(work, conv::longtoa(value_as_long(v), conv::fclong(), work, kWorkBytes));
      left = cuts = false;
      break;
    case ValueType::Real:
      t = without_leading_blanks(work, conv::realtoa(value_number(v), conv::fcreal(), work, kWorkBytes, p));
      left = cuts = false;
      break;
    case ValueType::Money:
      t = without_leading_blanks(work, conv::moneytoa(value_number(v), conv::fcmoney(), work, kWorkBytes, p));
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
  if (cuts && p >= 0 && static_cast<size_t>(p) < t.size()) t = t.substr(0, static_cast<size_t>(p));

  if (w < 0) left = !left;
  const int field = std::abs(w) > kFieldChars ? kFieldChars : std::abs(w);
  const int n = static_cast<int>(t.size());
  const int pad = field > n ? field - n : 0;
  // An empty text may have no data pointer at all: copy only what there is.
  if (left) {
    if (n > 0) std::memcpy(out, t.data(), t.size());
    std::memset(out + n, ' ', static_cast<size_t>(pad));
  } else {
    std::memset(out, ' ', static_cast<size_t>(pad));
    if (n > 0) std::memcpy(out + pad, t.data(), t.size());
  }
  out[n + pad] = '\0';
  return n + pad;
}

std::string_view format_using(const Value& v, const Value& format, char* buf) {
  const char* f = value_as_text(format);
  int n = -1;
  switch (v.type) {
    case ValueType::Char:
    case ValueType::String: {
      const char* text = value_text_ref(v);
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
