// record_json: dump's fields, and field values as JSON (see record_json.h).
#include "record_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "conv/conv.h"
#include "d/d.h"
#include "dt/dt.h"
#include "value_text.h"

namespace zdb {
namespace {

// The whole text has to be consumed, so "12.0", "1e3" and an empty text fail, as does a number
// beyond 64 bits.
bool whole_number(const std::string& t, int64_t* v) {
  auto r = std::from_chars(t.data(), t.data() + t.size(), *v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// JSON has no literal for infinity or NaN, so these go out as quoted words, the same four that
// read_number takes back. The sign of a NaN comes from signbit, since comparing a NaN with 0 is
// false either way.
std::string number_of(double v, int shift) {
  if (std::isnan(v)) return json_string(std::signbit(v) ? "-nan" : "nan");
  if (!std::isfinite(v)) return json_string(v < 0 ? "-inf" : "inf");
  return plain_decimal(v, '.', shift);
}

// A JSON number (any form, exponents included) or "inf", "-inf", "nan".
template <typename T>
bool read_number(const JsonValue& v, int shift, T* out) {
  if (v.kind == JsonValue::kString) {
    if (v.text != "inf" && v.text != "-inf" && v.text != "nan" && v.text != "-nan") return false;
    return read_plain_decimal(v.text, '.', 0, out);
  }
  if (v.kind != JsonValue::kNumber) return false;
  // The scaled decimal reading is tried first; what it refuses is read as a double and scaled
  // afterwards. With a shift of 2, 1.5e1 read that way gives 15, then 1500.
  if (read_plain_decimal(v.text, '.', shift, out)) return true;
  double d = 0;
  auto r = std::from_chars(v.text.data(), v.text.data() + v.text.size(), d);
  if (r.ec != std::errc() || r.ptr != v.text.data() + v.text.size()) return false;
  *out = static_cast<T>(d * std::pow(10.0, shift));
  return true;
}

}  // namespace

std::vector<DumpField> dump_fields(const Dictionary& dict) {
  std::vector<DumpField> out;
  for (const FieldEntry& e : dict.fields) {
    if (e.subfield_flag) continue;
    DumpField f;
    f.name = e.name;
    // A field with an element count of 1 stays a plain value, so its name carries no [1] and its
    // value is not an array.
    if (e.element_count > 1 && e.element_size > 0) {
      f.elements = e.element_count;
      f.array = true;
    }
    out.push_back(f);
  }
  return out;
}

std::vector<std::string> dump_names(const std::vector<DumpField>& fields) {
  std::vector<std::string> names;
  for (const DumpField& f : fields) {
    if (!f.array) {
      names.push_back(f.name);
      continue;
    }
    // Subscripts start at 1: a field qty of three elements gives qty[1], qty[2], qty[3], side by
    // side at the field's own place in the order.
    for (int i = 1; i <= f.elements; ++i) names.push_back(f.name + "[" + std::to_string(i) + "]");
  }
  return names;
}

int32_t list_fields(FileControlBlock* f, const std::vector<std::string>& names) {
  std::vector<const char*> list;
  // The pointers borrow the strings in names, which must stay unchanged until dblist returns; the
  // null pointer ends the list.
  for (const std::string& n : names) list.push_back(n.c_str());
  list.push_back(nullptr);
  return dblist(list.data(), f);
}

std::string field_to_json(const uint8_t* in, int type, int length) {
  switch (type) {
    case kTypeChar:
    case kTypeString:
      return json_string(field_to_text(in, type, length));
    case kTypeInteger:
    case kTypeLong:
      return length == 2 || length == 4 ? field_to_text(in, type, length) : "null";
    case kTypeDate:
    case kTypeTime: {
      if (length != 4) return "null";
      int32_t v;
      std::memcpy(&v, in, 4);
      // Zero stands for no date or time, which is why a stored time is one more than its seconds
      // since midnight: 1 is 00:00:00, 3662 is 01:01:01 and 86400 is 23:59:59.
      if (v == 0) return "null";
      if (type == kTypeDate && v > 0) return json_string(iso_date(v));
      if (type == kTypeTime && v >= 1 && v <= 86400) {
        char b[16];
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", (v - 1) / 3600, (v - 1) / 60 % 60, (v - 1) % 60);
        return json_string(b);
      }
      // Negative dates and times outside 1 to 86400 stay bare numbers, which json_to_field stores
      // back unchanged.
      return std::to_string(v);
    }
    case kTypeMoney:
    case kTypeReal: {
      const int shift = type == kTypeMoney ? conv::fcscale() : 0;
      if (length == 4) {
        float f;
        std::memcpy(&f, in, 4);
        if (!std::isfinite(f)) return number_of(f, 0);
        // Without a shift the float itself is passed on; only scaling widens it to double first.
        return shift == 0 ? plain_decimal(f, '.') : plain_decimal(static_cast<double>(f), '.', shift);
      }
      if (length != 8) return "null";
      double v;
      std::memcpy(&v, in, 8);
      return number_of(v, shift);
    }
    case kTypeBoolean:
      return in[0] != 0 ? "true" : "false";
    default:
      return "null";
  }
}

bool json_to_field(const JsonValue& v, int type, int length, uint8_t* out, std::string& error) {
  auto wrong = [&](const char* want) {
    error = std::string("wants ") + want + ", not " + json_kind_name(v.kind);
    return false;
  };
  if (v.kind == JsonValue::kArray) return wrong("one value");
  // Null is handled before the type is looked at, so for every type it is converted as empty text.
  if (v.kind == JsonValue::kNull) return text_to_field("", type, length, out, error);
  switch (type) {
    case kTypeChar:
    case kTypeString:
      if (v.kind != JsonValue::kString) return wrong("a string");
      return text_to_field(v.text, type, length, out, error);
    case kTypeInteger:
    case kTypeLong: {
      int64_t n;
      if (v.kind != JsonValue::kNumber) return wrong("a number");
      if (!whole_number(v.text, &n)) {
        error = v.text + " is not a whole number";
        return false;
      }
      // The range follows the field's length: 70000 fits four bytes but not two. Any length other
      // than 2 or 4 ends in the error below.
      if (length == 2 && n >= INT16_MIN && n <= INT16_MAX) {
        int16_t s = static_cast<int16_t>(n);
        std::memcpy(out, &s, 2);
        return true;
      }
      if (length == 4 && n >= INT32_MIN && n <= INT32_MAX) {
        int32_t s = static_cast<int32_t>(n);
        std::memcpy(out, &s, 4);
        return true;
      }
      error = v.text + " does not fit the field";
      return false;
    }
    case kTypeDate:
    case kTypeTime: {
      if (length != 4) break;
      int32_t n = 0;
      int64_t raw;
      if (v.kind == JsonValue::kNumber) {
        // A number is the stored value itself, so no 1 is added for a time, unlike the HH:MM:SS
        // form.
        if (!whole_number(v.text, &raw) || raw < INT32_MIN || raw > INT32_MAX) {
          error = v.text + " is not a " + (type == kTypeDate ? "date" : "time") + " number";
          return false;
        }
        n = static_cast<int32_t>(raw);
      } else if (v.kind != JsonValue::kString) {
        return wrong(type == kTypeDate ? "a date string" : "a time string");
      } else if (type == kTypeDate) {
        if (!read_iso_date(v.text, &n)) {
          error = "`" + v.text + "' is not a date of the form yyyy-mm-dd";
          return false;
        }
      } else {
        int h, m, s;
        char end;
        // Exactly three conversions must succeed; a fourth means text follows the seconds. The
        // range tests come after that, because h, m and s are unset if scanning stopped early. %2d
        // accepts a sign, so "-1:00:00" has the right size and is refused only by h < 0.
        if (v.text.size() != 8 || std::sscanf(v.text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &end) != 3 || h > 23 ||
            m > 59 || s > 59 || h < 0 || m < 0 || s < 0) {
          error = "`" + v.text + "' is not a time of the form HH:MM:SS";
          return false;
        }
        n = h * 3600 + m * 60 + s + 1;
      }
      std::memcpy(out, &n, 4);
      return true;
    }
    case kTypeMoney:
    case kTypeReal: {
      const int shift = type == kTypeMoney ? conv::fcscale() : 0;
      bool ok;
      if (length == 4) {
        float f = 0;
        ok = read_number(v, shift, &f);
        // The field is written only after a successful reading, so a refused value leaves out as
        // it was.
        if (ok) std::memcpy(out, &f, 4);
      } else if (length == 8) {
        double d = 0;
        ok = read_number(v, shift, &d);
        if (ok) std::memcpy(out, &d, 8);
      } else {
        break;
      }
      return ok ? true : wrong("a number");
    }
    case kTypeBoolean:
      if (v.kind != JsonValue::kTrue && v.kind != JsonValue::kFalse) return wrong("true or false");
      // All bytes are cleared first because only the first one carries the value.
      std::memset(out, 0, static_cast<size_t>(length));
      out[0] = v.kind == JsonValue::kTrue ? 1 : 0;
      return true;
    default:
      break;
  }
  // Besides unknown types, dates and times not four bytes long and money or reals of neither four
  // nor eight bytes end here.
  error = "a field of type " + std::to_string(type) + " cannot be read";
  return false;
}

}  // namespace zdb
