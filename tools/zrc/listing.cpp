// listing: zrc -S. The zasm text of a compiled report comes from zasm's own
// disassembler, so it assembles back to the same bytes; each statement is
// headed by a comment with the source line it came from.
#include <sstream>

#include "compile.h"
#include "zasm.h"

namespace {

std::string source_line(const std::string& source, int n) {
  std::istringstream in(source);
  std::string line;
  for (int i = 1; std::getline(in, line); ++i)
    if (i == n) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (char& c : line)
        if (c == '\t') c = ' ';
      return line;
    }
  return "";
}

// The @LINE of a statement line of the listing, or 0.
int statement_line(const std::string& text) {
  const size_t at = text.find(" @");
  if (text.compare(0, 4, "    ") != 0 || at == std::string::npos || text[4] == '.' || text[4] == ';') return 0;
  return std::atoi(text.c_str() + at + 2);
}

}  // namespace

bool report_listing(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& source,
                    std::string* text, std::string* error) {
  std::string plain;
  if (!disassemble(bytes, name.c_str(), &plain, error)) return false;
  std::istringstream in(plain);
  std::string line, out;
  int shown = 0;
  while (std::getline(in, line)) {
    const int n = statement_line(line);
    if (n > 0 && n != shown) {
      const std::string src = source_line(source, n);
      if (!src.empty()) out += "    ; " + std::to_string(n) + ": " + src + "\n";
      shown = n;
    }
    out += line + "\n";
  }
  *text = out;
  return true;
}
