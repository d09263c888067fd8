// table: writing and reading zdb's aligned tables (see table.h).
#include "table.h"

#include <cstdio>

namespace zdb {
namespace {

// For writing, table_cell escapes a value, table_columns measures it and table_line pads the cells
// into a line. For reading, header() takes the column positions from the rule of dashes, and
// record() cuts each line at those positions, trims the pieces and undoes the escapes. So header()
// must succeed before record() is called. Both directions count characters rather than bytes,
// which keeps columns aligned when values hold UTF-8.
std::string escaped(const std::string& value, bool quoted) {
  std::string out;
  for (unsigned char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '"' && quoted) out += "\\\"";
    else if (c < 0x20 || c == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hex(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The value of a cell's text (blanks around it already cut).
bool unescape(const std::string& cell, std::string& value, std::string& error) {
  value.clear();
  bool quoted = !cell.empty() && cell[0] == '"';
  size_t i = quoted ? 1 : 0;
  for (; i < cell.size(); ++i) {
    char c = cell[i];
    if (quoted && c == '"') {
      // The closing quote must be the last character of the cell; a quote inside the value has to
      // be escaped.
      if (i + 1 != cell.size()) {
        error = "text after a quoted value";
        return false;
      }
      return true;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i >= cell.size()) {
      error = "a cell ends in a backslash";
      return false;
    }
    switch (cell[i]) {
      case '\\': value += '\\'; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 't': value += '\t'; break;
      case '"': value += '"'; break;
      case 'x': {
        // The second digit is looked at only if the first is valid. For \x1f a is 1 and b is 15,
        // giving byte 31; i then skips both digits.
        int a = i + 2 < cell.size() ? hex(cell[i + 1]) : -1, b = a >= 0 ? hex(cell[i + 2]) : -1;
        if (b < 0) {
          error = "\\x needs two hex digits";
          return false;
        }
        value += static_cast<char>(a * 16 + b);
        i += 2;
        break;
      }
      default:
        error = std::string("an unknown escape \\") + cell[i];
        return false;
    }
  }
  // Getting here with an opening quote means that the loop never met the closing one.
  if (quoted) {
    error = "a quoted value does not end";
    return false;
  }
  return true;
}

// Whether byte i of text starts a character on the screen: every byte but
// a UTF-8 continuation byte that follows another byte of a sequence (a
// stray one, at the start or after ASCII, takes a column of its own).
bool starts_char(const std::string& text, size_t i) {
  return i == 0 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ||
         static_cast<unsigned char>(text[i - 1]) < 0x80;
}

// Byte offset of the character at column col of text (its size past the end).
size_t byte_at(const std::string& text, size_t col) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!starts_char(text, i)) continue;
    // Columns count from 0: in "é-b" the first character takes two bytes, so column 2 is at byte
    // 3.
    if (n++ == col) return i;
  }
  return text.size();
}

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

std::string table_cell(const std::string& value) {
  // Quotes protect what reading would lose: blanks at either end would be trimmed, and a leading
  // quote would be taken for the start of a quoted value.
  bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '"');
  return quote ? "\"" + escaped(value, true) + "\"" : escaped(value, false);
}

size_t table_columns(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) n += starts_char(text, i);
  return n;
}

std::string table_line(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
                       const std::vector<bool>& right) {
  std::string line;
  bool all_empty = true;
  // A record of empty cells would come out as a blank line, which record() skips; writing "" in
  // the first cell keeps it.
  for (const std::string& c : cells) all_empty = all_empty && c.empty();
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string cell = all_empty && i == 0 ? "\"\"" : cells[i];
    size_t used = table_columns(cell);
    // A cell wider than its column is not cut and pushes the rest of the line to the right. Both
    // widths and right need an entry for each cell.
    std::string pad(widths[i] > used ? widths[i] - used : 0, ' ');
    if (i) line += "  ";
    if (right[i]) line += pad + cell;
    else line += cell + pad;
  }
  // No blanks at the end of a line: what is missing there is empty.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

bool TableReader::header(std::vector<std::string>& names, std::string& error) {
  std::string head, rule;
  line_ = 1;
  if (!std::getline(in_, head)) {
    error = "no header line naming the fields";
    return false;
  }
  // A UTF-8 byte order mark would count as a character and shift the names against the rule.
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) head.erase(0, 3);
  line_ = 2;
  if (!std::getline(in_, rule)) {
    error = "no rule of dashes under the header";
    return false;
  }
  if (!rule.empty() && rule.back() == '\r') rule.pop_back();
  spans_.clear();
  for (size_t i = 0; i < rule.size();) {
    if (rule[i] == ' ') {
      ++i;
      continue;
    }
    if (rule[i] != '-') {
      error = "the rule under the header holds other characters than dashes and blanks";
      return false;
    }
    size_t start = i;
    while (i < rule.size() && rule[i] == '-') ++i;
    // The rule is plain ASCII, so byte positions are columns: "--- -----" gives the spans (0, 3)
    // and (4, 5).
    spans_.emplace_back(start, i - start);
  }
  if (spans_.empty()) {
    error = "no rule of dashes under the header";
    return false;
  }
  line_ = 1;
  if (!cells(head, names, error)) return false;
  for (const std::string& n : names)
    if (n.empty()) {
      error = "a column without a name";
      return false;
    }
  line_ = 2;
  return true;
}

bool TableReader::record(std::vector<std::string>& values, std::string& error) {
  std::string text;
  for (;;) {
    // At the normal end error is left untouched, so a caller that clears it beforehand can tell
    // the end from a failure.
    if (!std::getline(in_, text)) {
      if (in_.bad()) error = "can't read the table";
      return false;
    }
    ++line_;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.find_first_not_of(' ') != std::string::npos) break;  // blank lines are no records
  }
  if (text.find('\0') != std::string::npos) {
    error = "a NUL byte";
    return false;
  }
  return cells(text, values, error);
}

bool TableReader::cells(const std::string& text, std::vector<std::string>& out, std::string& error) {
  out.clear();
  for (size_t k = 0; k < spans_.size(); ++k) {
    size_t from = byte_at(text, spans_[k].first);
    // The last column runs to the end of the line and may be longer than its rule; the others stop
    // where their dashes do.
    size_t to = k + 1 < spans_.size() ? byte_at(text, spans_[k].first + spans_[k].second) : text.size();
    if (k + 1 < spans_.size()) {
      size_t next = byte_at(text, spans_[k + 1].first);
      // Text in the gap between two columns is refused rather than dropped: with spans (0, 3) and
      // (4, 5), the d of "abcd x" lands in the gap after column 1.
      if (text.substr(to, next - to).find_first_not_of(' ') != std::string::npos) {
        error = "column " + std::to_string(k + 1) + " runs past its rule";
        return false;
      }
    }
    std::string value;
    // On a line that ends early both offsets are the text's size, so the missing cells read as
    // empty, matching the blanks table_line strips.
    if (!unescape(trimmed(text.substr(from, to > from ? to - from : 0)), value, error)) {
      error = "column " + std::to_string(k + 1) + ": " + error;
      return false;
    }
    out.push_back(std::move(value));
  }
  return true;
}

}  // namespace zdb
