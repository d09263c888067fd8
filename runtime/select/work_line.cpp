// work_line: writing SELECT's work-file lines.
#include "select/work_line.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "conv/conv.h"
#include "report_image.h"
#include "select/sort_keys.h"
#include "values/array_values.h"
#include "values/value_access.h"
#include "values/value_text.h"

namespace {

// Key texts never carry the separators of the line.
char plain_char(char c) { return (c == '\n' || c == '\r' || c == '^') ? ' ' : c; }

void append_text(const char* text, size_t n, std::string& out) {
  for (size_t i = 0; i < n; ++i) out.push_back(plain_char(text[i]));
}

void pad_to(size_t written, int width, std::string& out) {
  if (width > 0 && written < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - written, ' ');
}

}  // namespace

void append_plain_number(double x, std::string& out) {
  if (!std::isfinite(x)) {
    out.push_back('0');
    return;
  }
  if (x == 0.0) x = 0.0;  // no "-0"
  char buf[400];         // the largest double has 309 digits
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  if (r.ec != std::errc()) {
    out.push_back('0');
    return;
  }
  out.append(buf, r.ptr);
}

void append_plain_money(double scaled, int scale, std::string& out) {
  if (scale <= 0) {
    append_plain_number(scaled, out);
    return;
  }
  std::string digits;
  append_plain_number(scaled, digits);
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  size_t point = digits.find('.');
  std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
  std::string frac = point == std::string::npos ? std::string() : digits.substr(point + 1);
  if (whole.size() <= static_cast<size_t>(scale)) whole.insert(0, static_cast<size_t>(scale) + 1 - whole.size(), '0');
  frac.insert(0, whole.substr(whole.size() - static_cast<size_t>(scale)));
  whole.erase(whole.size() - static_cast<size_t>(scale));
  if (negative) out.push_back('-');
  out += whole;
  out.push_back('.');
  out += frac;
}

bool append_key_text(const Value& v, int width, bool bounded, std::string& out) {
  switch (v.type) {
    case ValueType::Char: {
      const char* text = value_text(v);
      size_t n = text ? strnlen(text, width > 0 ? static_cast<size_t>(width) : 0) : 0;
      while (n > 0 && text[n - 1] == ' ') --n;
      append_text(text, n, out);
      pad_to(n, width, out);
      return true;
    }
    case ValueType::String: {
      const char* text = value_text(v);
      size_t n = 0;
      if (text) n = bounded ? strnlen(text, width > 0 ? static_cast<size_t>(width) : 0) : std::strlen(text);
      append_text(text, n, out);
      pad_to(n, width, out);
      return true;
    }
    case ValueType::Integer:
    case ValueType::LongInteger:
    case ValueType::Date:
    case ValueType::Time: {
      char buf[16];
      auto r = std::to_chars(buf, buf + sizeof buf, cut_to_32_bits(value_number(v)));
      out.append(buf, r.ptr);
      return true;
    }
    case ValueType::Real: append_plain_number(value_number(v), out); return true;
    case ValueType::Money: append_plain_money(value_number(v), country_money_scale(), out); return true;
    case ValueType::Boolean: {
      const char* word = conv::booltoa(value_as_boolean(v));
      out.push_back(word && word[0] ? plain_char(word[0]) : ' ');
      return true;
    }
    default: return false;
  }
}

void append_work_line(const ReportImage& image, int file, const SortKeyList& keys, int32_t record,
                      std::string& line) {
  for (int i = 0; i < keys.count; ++i) {
    const SortKey& key = keys.key[i];
    VarSymbol& var = image.vars[key.var];
    // A key without a value (a parameter has no record value; a value of
    // no type has no text) still takes its field, empty, so that every
    // later key stays in the field the sort command reads it from.
    if (var.other_value != nullptr) {
      if (key.subscript != nullptr) {
        Value element{};
        array_fetch(var, *key.subscript, element, false);
        (void)append_key_text(element, var.esize, false, line);
      } else {
        (void)append_key_text(*var.other_value, var.esize, var.file == file, line);
      }
    }
    line.push_back('^');
  }
  line.push_back('^');
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, record);
  line.append(buf, r.ptr);
  line.push_back('\n');
}
