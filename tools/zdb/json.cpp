// json: reading one JSON object per line and writing JSON strings (see
// json.h).
#include "json.h"

#include <cstdio>

namespace zdb {
namespace {

// Reads one line of JSON by recursive descent and writes byte strings back as JSON text. Reader
// holds a single position that its methods move forward; each returns false through fail() at the
// first error, and parse_json_object passes that message on. json_string is the other direction
// and relies on utf8_length to choose between copying bytes and escaping them, so that string()
// gives back the same bytes.
struct Reader {
  const std::string& s;
  size_t at = 0;
  std::string error;

  void blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) ++at;
  }
  // Returns false so that callers can write `return fail(...)`. The first reason is kept, and the
  // column counts bytes from 1.
  bool fail(const std::string& why) {
    if (error.empty()) error = why + " at column " + std::to_string(at + 1);
    return false;
  }
  bool literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    // compare() clips at the end of the line, so a cut-off word such as `tru` is unequal and
    // nothing is read past the end. What follows the word is left to the caller: `truex` fails at
    // its separator test.
    if (s.compare(at, n, word) != 0) return fail("not a JSON value");
    at += n;
    return true;
  }
  static void put_utf8(std::string& out, unsigned long c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  bool hex4(unsigned long* v) {
    // One test covers the four reads below.
    if (at + 4 > s.size()) return fail("a \\u escape is cut short");
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s[at++];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return fail("a \\u escape needs four hex digits");
      *v = *v * 16 + static_cast<unsigned long>(d);
    }
    return true;
  }
  bool string(std::string& out) {
    ++at;  // the opening quote
    for (;;) {
      if (at >= s.size()) return fail("a string does not end");
      char c = s[at++];
      if (c == '"') return true;
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("a control character inside a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at >= s.size()) return fail("a string does not end");
      char e = s[at++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned long v = 0;
          if (!hex4(&v)) return false;
          if (v < 0x100) {
            out += static_cast<char>(v);
          } else if (v >= 0xD800 && v < 0xDC00) {
            unsigned long lo = 0;
            if (s.compare(at, 2, "\\u") != 0) return fail("a lone surrogate escape");
            at += 2;
            if (!hex4(&lo)) return false;
            if (lo < 0xDC00 || lo >= 0xE000) return fail("a lone surrogate escape");
            put_utf8(out, 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00));
          } else if (v >= 0xDC00 && v < 0xE000) {
            return fail("a lone surrogate escape");
          } else {
            put_utf8(out, v);
          }
          break;
        }
        default:
          return fail(std::string("an unknown escape \\") + e);
      }
    }
  }
  bool number(std::string& out) {
    size_t start = at;
    if (at < s.size() && s[at] == '-') ++at;
    size_t digits = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == digits) return fail("not a JSON value");
    // Counted after the minus sign: 0 and -0 pass, 007 and -01 do not.
    if (s[digits] == '0' && at - digits > 1) return fail("a number with a leading zero");
    if (at < s.size() && s[at] == '.') {
      size_t f = ++at;
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
      if (at == f) return fail("a number without digits after its point");
    }
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
      ++at;
      if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
      size_t e = at;
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
      if (at == e) return fail("a number without digits in its exponent");
    }
    // The text is kept unconverted, so no digits are lost and nothing can overflow here.
    out = s.substr(start, at - start);
    return true;
  }
  // v must be fresh, because strings and items are appended to it. Arrays within arrays and nested
  // objects are refused, so the recursion goes no deeper than one array's elements whatever the
  // input.
  bool value(JsonValue& v, bool in_array) {
    blanks();
    if (at >= s.size()) return fail("a value is missing");
    char c = s[at];
    if (c == '"') {
      v.kind = JsonValue::kString;
      return string(v.text);
    }
    if (c == 't') {
      v.kind = JsonValue::kTrue;
      return literal("true");
    }
    if (c == 'f') {
      v.kind = JsonValue::kFalse;
      return literal("false");
    }
    if (c == 'n') {
      v.kind = JsonValue::kNull;
      return literal("null");
    }
    if (c == '[') {
      if (in_array) return fail("an array inside an array");
      v.kind = JsonValue::kArray;
      ++at;
      blanks();
      // The empty array is taken before the loop; inside it a comma must be followed by a value,
      // so `[1,]` is refused.
      if (at < s.size() && s[at] == ']') {
        ++at;
        return true;
      }
      for (;;) {
        JsonValue item;
        if (!value(item, true)) return false;
        v.items.push_back(std::move(item));
        blanks();
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        if (at < s.size() && s[at] == ']') {
          ++at;
          return true;
        }
        return fail("an array needs , or ]");
      }
    }
    if (c == '{') return fail("an object inside a record");
    // Anything else is tried as a number, which reports `not a JSON value` when it finds no digit.
    v.kind = JsonValue::kNumber;
    return number(v.text);
  }
};

// Length of the valid UTF-8 sequence at p (n bytes left), 0 when invalid.
size_t utf8_length(const unsigned char* p, size_t n) {
  unsigned char c = p[0];
  size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  // Refuses a stray continuation byte, and a sequence cut off by the end, before the loops below
  // read its bytes.
  if (len == 0 || len > n) return 0;
  for (size_t i = 1; i < len; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  unsigned long v = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
  for (size_t i = 1; i < len; ++i) v = (v << 6) | (p[i] & 0x3F);
  // The least value each length may encode, indexed by length. C1 81 decodes to 0x41, below 0x80,
  // and is refused as overlong.
  static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kLeast[len] || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return 0;
  return len;
}

}  // namespace

bool parse_json_object(const std::string& line, JsonObject& members, std::string& error) {
  // After a failure, members holds what was read before the error, so use it only when the result
  // is true.
  members.clear();
  Reader r{line, 0, {}};
  r.blanks();
  if (r.at >= line.size() || line[r.at] != '{') {
    error = "a line holds no JSON object";
    return false;
  }
  ++r.at;
  r.blanks();
  if (r.at < line.size() && line[r.at] == '}') {
    ++r.at;
  } else {
    // A comma leads back to the test for a quoted name, so `{"a":1,}` is refused.
    for (;;) {
      r.blanks();
      if (r.at >= line.size() || line[r.at] != '"') {
        r.fail("a member needs a quoted name");
        error = r.error;
        return false;
      }
      std::string name;
      JsonValue v;
      if (!r.string(name)) {
        error = r.error;
        return false;
      }
      r.blanks();
      if (r.at >= line.size() || line[r.at] != ':') {
        r.fail("a member name needs a :");
        error = r.error;
        return false;
      }
      ++r.at;
      if (!r.value(v, false)) {
        error = r.error;
        return false;
      }
      // Order and repeated names are kept; read_json_rows is what refuses a field given twice.
      members.emplace_back(std::move(name), std::move(v));
      r.blanks();
      if (r.at < line.size() && line[r.at] == ',') {
        ++r.at;
        continue;
      }
      if (r.at < line.size() && line[r.at] == '}') {
        ++r.at;
        break;
      }
      r.fail("an object needs , or }");
      error = r.error;
      return false;
    }
  }
  // Also takes the \r that getline leaves on a line ended by CR LF.
  r.blanks();
  if (r.at != line.size()) {
    r.fail("text after the object");
    error = r.error;
    return false;
  }
  return true;
}

std::string json_string(const std::string& bytes) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c == '\n') { out += "\\n"; ++i; continue; }
    if (c == '\r') { out += "\\r"; ++i; continue; }
    if (c == '\t') { out += "\\t"; ++i; continue; }
    // DEL is escaped although it is valid UTF-8. In an invalid sequence one byte is escaped and
    // the scan resumes at the next.
    size_t len = c < 0x20 || c == 0x7F ? 0 : utf8_length(p + i, bytes.size() - i);
    if (len == 0) {
      // Six characters and the terminator fit, as c is at most 0xFF.
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
      ++i;
      continue;
    }
    out.append(bytes, i, len);
    i += len;
  }
  return out + "\"";
}

const char* json_kind_name(JsonValue::Kind kind) {
  switch (kind) {
    case JsonValue::kNull: return "null";
    case JsonValue::kTrue:
    case JsonValue::kFalse: return "a boolean";
    case JsonValue::kNumber: return "a number";
    case JsonValue::kString: return "a string";
    case JsonValue::kArray: return "an array";
  }
  // Reached only by a value outside the enumeration.
  return "a value";
}

}  // namespace zdb
