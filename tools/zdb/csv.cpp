// csv: CSV records read and written as `zdb load` and `zdb dump` use them.
#include "csv.h"

#include <cstdio>

namespace zdb {

// The characters come straight from the stream's buffer, as in.get() and
// in.peek() would give them (with the same end-of-file state), without
// their checks for every character.
bool read_csv_record(std::istream& in, std::vector<std::string>& fields, std::string& error, long* lines) {
  fields.clear();
  std::streambuf* buf = in.rdbuf();
  auto get = [&]() -> int {
    int c = in.good() && buf != nullptr ? buf->sbumpc() : EOF;
    if (c == EOF) in.setstate(std::ios::eofbit | std::ios::failbit);
    return c;
  };
  auto peek = [&]() -> int {
    int c = in.good() && buf != nullptr ? buf->sgetc() : EOF;
    if (c == EOF) in.setstate(std::ios::eofbit);
    return c;
  };
  int c = get();
  if (c == EOF) return false;
  std::string cur;
  bool quoted = false;
  bool any = false;  // anything but the line end
  for (;; c = get()) {
    if (c == EOF) {
      if (quoted) {
        error = "a quoted field does not end";
        return false;
      }
      break;
    }
    if (c == '\0') {
      error = "a NUL byte in field " + std::to_string(fields.size() + 1);
      return false;
    }
    if (c == '\n' && lines != nullptr) ++*lines;
    if (quoted) {
      if (c == '"') {
        if (peek() == '"') {
          cur += '"';
          (void)get();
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
      any = true;
    } else if (c == ',') {
      fields.push_back(cur);
      cur.clear();
      any = true;
    } else if (c == '\n') {
      break;
    } else if (c != '\r') {
      cur += static_cast<char>(c);
      any = true;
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

std::string csv_record(const std::vector<std::string>& fields) {
  if (fields.size() == 1 && fields[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += csv_field(fields[i]);
  }
  return out;
}

}  // namespace zdb
