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

namespace {

// The bytes that end a run of a field's text: outside quotes, and inside.
struct Stops {
  bool plain[256] = {};
  bool quoted[256] = {};
  constexpr Stops() {
    for (unsigned char c : {',', '"', '\n', '\r', '\0'}) plain[c] = true;
    for (unsigned char c : {'"', '\n', '\0'}) quoted[c] = true;
  }
};
constexpr Stops kStops;

}  // namespace

bool CsvReader::fill() {
  if (ended_) return false;
  std::streambuf* buf = in_.good() ? in_.rdbuf() : nullptr;
  const std::streamsize got = buf == nullptr ? 0 : buf->sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  if (got <= 0) {
    ended_ = true;
    in_.setstate(std::ios::eofbit | std::ios::failbit);
    return false;
  }
  at_ = 0;
  end_ = static_cast<size_t>(got);
  return true;
}

bool CsvReader::next(std::vector<std::string>& fields, size_t* count, std::string& error, long* lines) {
  *count = 0;
  if (at_ == end_ && !fill()) return false;
  bool quoted = false;
  bool any = false;  // anything but the line end
  auto field = [&]() -> std::string& {
    if (*count == fields.size()) fields.emplace_back();
    return fields[*count];
  };
  field().clear();
  for (;;) {
    if (at_ == end_ && !fill()) {
      if (quoted) {
        error = "a quoted field does not end";
        return false;
      }
      break;
    }
    const char* p = buffer_.data() + at_;
    const char* e = buffer_.data() + end_;
    if (quoted) {
      // The run up to the next quote, line end or NUL is the field's.
      const char* q = p;
      while (q < e && !kStops.quoted[static_cast<unsigned char>(*q)]) ++q;
      fields[*count].append(p, static_cast<size_t>(q - p));
      at_ += static_cast<size_t>(q - p);
      if (q == e) continue;
      const char c = *q;
      ++at_;
      if (c == '\0') {
        error = "a NUL byte in field " + std::to_string(*count + 1);
        return false;
      }
      if (c == '\n') {
        if (lines != nullptr) ++*lines;
        fields[*count] += '\n';
        continue;
      }
      // A quote: doubled, it stands for itself; alone, it ends the quote.
      if (at_ == end_ && !fill()) {
        quoted = false;
        continue;
      }
      if (buffer_[at_] == '"') {
        fields[*count] += '"';
        ++at_;
      } else {
        quoted = false;
      }
      continue;
    }
    const char* q = p;
    while (q < e && !kStops.plain[static_cast<unsigned char>(*q)]) ++q;
    if (q > p) {
      fields[*count].append(p, static_cast<size_t>(q - p));
      any = true;
    }
    at_ += static_cast<size_t>(q - p);
    if (q == e) continue;
    const char c = *q;
    ++at_;
    if (c == '\0') {
      error = "a NUL byte in field " + std::to_string(*count + 1);
      return false;
    }
    if (c == '\n') {
      if (lines != nullptr) ++*lines;
      break;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      ++*count;
      field().clear();
      any = true;
    }  // a '\r' outside quotes is dropped
  }
  if (any) ++*count;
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
