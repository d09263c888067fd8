// work_line: writing SELECT's work-file lines.
#include "select/work_line.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conv/conv.h"
#include "report_image.h"
#include "select/sort_keys.h"
#include "values/array_values.h"
#include "values/field_codec.h"
#include "values/value_access.h"
#include "values/value_text.h"

namespace {

// Key texts never carry the separators of the line.
char plain_char(char c) { return ((c == '\n') | (c == '\r') | (c == '^')) ? ' ' : c; }

// Whether the eight bytes of word hold a line end, carriage return or "^"
// (a byte equal to one of them leaves a zero byte in its xor).
inline bool word_has_separator(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  auto zero_bytes = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  return (zero_bytes(word ^ (kOnes * '\n')) | zero_bytes(word ^ (kOnes * '\r')) | zero_bytes(word ^ (kOnes * '^'))) != 0;
}

bool has_separator(const char* text, size_t n) {
  uint64_t word;
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (plain_char(text[i]) != text[i]) return true;
    return false;
  }
  // Eight bytes at a time, the last eight read where they end.
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&word, text + i, sizeof word);
    if (word_has_separator(word)) return true;
  }
  std::memcpy(&word, text + n - 8, sizeof word);
  return word_has_separator(word);
}

void append_text(const char* text, size_t n, std::string& out) {
  if (n == 0) return;
  const size_t at = out.size();
  out.append(text, n);
  if (!has_separator(text, n)) return;
  char* p = out.data() + at;
  for (size_t i = 0; i < n; ++i) p[i] = plain_char(p[i]);
}

void pad_to(size_t written, int width, std::string& out) {
  if (width > 0 && written < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - written, ' ');
}

}  // namespace

namespace {

// The plain form of x (see append_plain_number) into buf; its length.
size_t plain_number(double x, char (&buf)[400]) {
  if (!std::isfinite(x)) {
    buf[0] = '0';
    return 1;
  }
  if (x == 0.0) x = 0.0;  // no "-0"
  // A whole number below 2^53 is its own shortest form: every whole number
  // there is a double of its own. Money amounts are whole numbers of their
  // smallest unit, so this is the usual case, and much the cheaper.
  if (std::fabs(x) < 9007199254740992.0 && x == std::trunc(x))
    return static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(x)).ptr - buf);
  // The largest double has 309 digits.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  if (r.ec != std::errc()) {
    buf[0] = '0';
    return 1;
  }
  return static_cast<size_t>(r.ptr - buf);
}

}  // namespace

void append_plain_number(double x, std::string& out) {
  char buf[400];
  out.append(buf, plain_number(x, buf));
}

void append_plain_money(double scaled, int scale, std::string& out) {
  if (scale <= 0) {
    append_plain_number(scaled, out);
    return;
  }
  char buf[400];
  size_t n;
  const bool whole_number = std::fabs(scaled) < 9007199254740992.0 && scaled == std::trunc(scaled);
  if (whole_number) {
    // A whole number of the smallest unit, the usual amount: its digits
    // straight away (plain_number's own shortcut, without its checks).
    n = static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(scaled)).ptr - buf);
  } else {
    n = plain_number(scaled, buf);
  }
  const char* digits = buf;
  const char* end = buf + n;
  const size_t s = static_cast<size_t>(scale);
  // The amount is put together here and appended at once.
  char amount[sizeof buf + 8 + 64];  // a sign, "0.", up to 64 zeros and the digits
  char* p = amount;
  if (*digits == '-') {
    *p++ = '-';
    ++digits;
  }
  const char* point =
      whole_number ? nullptr : static_cast<const char*>(std::memchr(digits, '.', static_cast<size_t>(end - digits)));
  const char* whole_end = point != nullptr ? point : end;
  const char* frac = point != nullptr ? point + 1 : end;
  const size_t whole = static_cast<size_t>(whole_end - digits);
  const size_t frac_n = static_cast<size_t>(end - frac);
  if (s > 64) {
    // Beyond the room here: zeros, then the digits, written piece by piece.
    out.append(amount, static_cast<size_t>(p - amount));
    if (whole <= s) {
      out.append("0.", 2);
      out.append(s - whole, '0');
      out.append(digits, whole);
    } else {
      out.append(digits, whole - s);
      out.push_back('.');
      out.append(whole_end - s, s);
    }
    out.append(frac, frac_n);
    return;
  }
  // The point moves s digits left, with zeros before the digits when there
  // are not more than s of them.
  if (whole <= s) {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', s - whole);
    p += s - whole;
    std::memcpy(p, digits, whole);
    p += whole;
  } else {
    std::memcpy(p, digits, whole - s);
    p += whole - s;
    *p++ = '.';
    std::memcpy(p, whole_end - s, s);
    p += s;
  }
  std::memcpy(p, frac, frac_n);
  p += frac_n;
  out.append(amount, static_cast<size_t>(p - amount));
}

bool append_key_text(const Value& v, int width, bool bounded, std::string& out) {
  switch (v.type) {
    case ValueType::Char: {
      const char* text = value_text(v);
      // Trailing blanks are stripped and the text padded to the width
      // again: the text up to its end, blanks after it, is the same.
      const size_t n = text ? strnlen(text, width > 0 ? static_cast<size_t>(width) : 0) : 0;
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

namespace {

// The key text of the file's own plain field read from its bytes in the
// record, as its loaded value gives it: a text ends at the width at the
// latest; a number is decoded.
void append_record_key_text(const VarSymbol& var, const char* record, std::string& out) {
  const char* place = record + var.offset;
  if (is_text_type(var.type)) {
    // The text up to its end, then blanks to the width: the field's bytes
    // taken whole, and blanks put from the end of its text on.
    const size_t width = var.esize > 0 ? static_cast<size_t>(var.esize) : 0;
    const size_t n = strnlen(place, width);
    const size_t at = out.size();
    out.append(place, width);
    char* p = out.data() + at;
    if (n < width) std::memset(p + n, ' ', width - n);
    if (has_separator(p, n))
      for (size_t i = 0; i < n; ++i) p[i] = plain_char(p[i]);
    return;
  }
  const int width = var.esize > 0 ? var.esize : 0;
  const Value v = number_value(var.type, decode_field_number(var.type, width, reinterpret_cast<const unsigned char*>(place)));
  (void)append_key_text(v, var.esize, true, out);
}

bool in_field_chain(const ReportImage& image, int file, int var) {
  for (int i = image.files[file].var_link; i >= 0 && i < image.var_count; i = image.vars[i].link)
    if (i == var) return true;
  return false;
}

}  // namespace

bool work_line_reads_record(const ReportImage& image, int file, const SortKeyList& keys) {
  const FileSymbol& f = image.files[file];
  for (int i = 0; i < keys.count; ++i) {
    const SortKey& key = keys.key[i];
    const VarSymbol& var = image.vars[key.var];
    if (var.file != file || var.other_value == nullptr) continue;  // read as ever, or empty
    if (key.subscript != nullptr || (var.flags & kVarArray)) return false;
    if (!in_field_chain(image, file, key.var)) return false;
    const int bytes = var.esize > var.length ? var.esize : var.length;
    if (var.offset < 0 || bytes < 0 || var.offset + bytes > f.record_length) return false;
  }
  return true;
}

void append_work_line(const ReportImage& image, int file, const SortKeyList& keys, int32_t record,
                      std::string& line, const char* bytes) {
  for (int i = 0; i < keys.count; ++i) {
    const SortKey& key = keys.key[i];
    VarSymbol& var = image.vars[key.var];
    // A key without a value (a parameter has no record value; a value of
    // no type has no text) still takes its field, empty, so that every
    // later key stays in the field the sort command reads it from.
    if (var.other_value != nullptr) {
      if (bytes != nullptr && var.file == file) {
        append_record_key_text(var, bytes, line);
      } else if (key.subscript != nullptr) {
        Value element{};
        array_fetch(var, *key.subscript, element, false);
        (void)append_key_text(element, var.esize, false, line);
      } else {
        (void)append_key_text(*var.other_value, var.esize, var.file == file, line);
      }
    }
    line.push_back('^');
  }
  char tail[16] = {'^'};
  char* end = std::to_chars(tail + 1, tail + sizeof tail - 1, record).ptr;
  *end++ = '\n';
  line.append(tail, end);
}
