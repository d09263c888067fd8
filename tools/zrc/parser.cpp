// parser: a recursive-descent parser over the line-based report language.
// Statements end at the end of their line; a line that ends with a comma, or
// an open parenthesis, goes on at the next one. The parser's state and its
// parts are in parser_state.h and the parse_*.cpp sources.
#include "parser.h"

#include "parser_state.h"

namespace parse_detail {

bool same_word(const std::string& a, const char* kw) {
  const size_t n = std::strlen(kw);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != kw[i]) return false;
  return true;
}

}  // namespace parse_detail

using parse_detail::Parser;
using parse_detail::same_word;

int setting_code(const std::string& name) {
  static const struct { const char* name; int code; } kNames[] = {
      {"PAGELENGTH", 1}, {"PAGEWIDTH", 2}, {"MAXPAGES", 4}, {"SKIPPAGES", 5},
      {"FIRSTLINE", 6},  {"LASTLINE", 7},  {"TRACE", 8},    {"NOOUTPUT", 9}};
  for (const auto& n : kNames)
    if (same_word(name, n.name)) return n.code;
  return 0;
}

Program parse_report(const std::vector<Token>& tokens, Diagnostics& diag) { return Parser(tokens, diag).run(); }
