// csv: CSV records and the conversion of field values to and from text by
// the library's typed conversions (the current country's formats).
#include "csv.h"

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "conv/conv.h"
#include "d/d.h"
#include "dt/dt.h"

namespace zdb {

bool read_csv_record(std::istream& in, std::vector<std::string>& fields, std::string& error) {
  fields.clear();
  int c = in.get();
  if (c == EOF) return false;
  std::string cur;
  bool quoted = false;
  bool any = false;
  for (;; c = in.get()) {
    if (c == EOF) {
      if (quoted) {
        error = "a quoted field does not end";
        return false;
      }
      break;
    }
    any = true;
    if (quoted) {
      if (c == '"') {
        if (in.peek() == '"') {
          cur += '"';
          in.get();
        } else {
          quoted = false;
        }
      } else {
        cur += static_cast<char>(c);
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(cur);
      cur.clear();
    } else if (c == '\n') {
      break;
    } else if (c != '\r') {
      cur += static_cast<char>(c);
    }
  }
  if (any) fields.push_back(cur);
  return true;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

namespace {

// True when the conversion used the whole text (trailing blanks allowed).
bool whole(const std::string& text, int used) {
  if (used < 0) return false;
  for (size_t i = static_cast<size_t>(used); i < text.size(); ++i)
    if (text[i] != ' ') return false;
  return true;
}

}  // namespace

bool text_to_field(const std::string& text, int type, int length, uint8_t* out, std::string& error) {
  const char* t = text.c_str();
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
      used = text.empty() ? (std::memset(out, 0, length), 0) : conv::atolong(t, conv::fclong(), out, length);
      break;
    case kTypeDate:
      if (length != 4) break;
      used = text.empty() ? (std::memset(out, 0, 4), 0) : conv::atodate(t, conv::fcdate(), out, 4);
      break;
    case kTypeTime:
      if (length != 4) break;
      used = text.empty() ? (std::memset(out, 0, 4), 0) : conv::atotime(t, conv::fctime(), out, 4);
      break;
    case kTypeMoney:
    case kTypeReal: {
      if (length != 8 && length != 4) break;
      double v = 0;
      if (text.empty()) {
        used = 0;
      } else {
        used = type == kTypeMoney ? conv::atomoney(t, conv::fcmoney(), &v, 8)
                                  : conv::atoreal(t, conv::fcreal(), &v, 8);
      }
      if (used >= 0) {
        if (length == 8) {
          std::memcpy(out, &v, 8);
        } else {
          float f = static_cast<float>(v);
          std::memcpy(out, &f, 4);
        }
      }
      break;
    }
    case kTypeBoolean:
      if (length < 1) break;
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
      return v <= 0 ? "" : conv::datetoa(v);
    }
    case kTypeTime: {
      int32_t v;
      std::memcpy(&v, in, 4);
      return v <= 0 ? "" : conv::timetoa(v);
    }
    case kTypeMoney:
    case kTypeReal: {
      double v = 0;
      if (length == 8) {
        std::memcpy(&v, in, 8);
      } else if (length == 4) {
        float f;
        std::memcpy(&f, in, 4);
        v = f;
      }
      if (type == kTypeMoney) return conv::moneytoa(v);
      // Fixed notation, with the fewest decimals that read back exactly.
      char b[64];
      if (std::fabs(v) < 1e15) {
        for (int d = 0; d <= 20; ++d) {
          std::snprintf(b, sizeof b, "%.*f", d, v);
          if (std::strtod(b, nullptr) == v) return b;
        }
      }
      std::snprintf(b, sizeof b, "%.17g", v);
      return b;
    }
    case kTypeBoolean:
      return conv::booltoa(in[0] != 0);
    default:
      return "";
  }
}

}  // namespace zdb
