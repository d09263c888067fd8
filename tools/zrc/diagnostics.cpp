// diagnostics: collecting and formatting zrc's errors and warnings.
#include "diagnostics.h"

#include <algorithm>

namespace {

// The text of 1-based line n, without its line end.
std::string source_line(const std::string& source, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    size_t nl = source.find('\n', start);
    if (nl == std::string::npos) return "";
    start = nl + 1;
  }
  size_t end = source.find('\n', start);
  if (end == std::string::npos) end = source.size();
  std::string line = source.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

void Diagnostics::add(bool warning, const SourceLoc& loc, const std::string& message) {
  // A second message for the very same place and text says nothing new.
  if (!warning) ++errors_;
  const size_t recent = list_.size() > 8 ? list_.size() - 8 : 0;
  for (size_t i = recent; i < list_.size(); ++i)
    if (list_[i].loc.line == loc.line && list_[i].loc.column == loc.column && list_[i].message == message) {
      if (!warning) --errors_;
      return;
    }
  if (list_.size() < kMaxListed) list_.push_back({warning, loc, message});
}

std::string format_diagnostic(const Diagnostic& d, const std::string& file_name, const std::string& source) {
  std::string out = file_name + ":" + std::to_string(d.loc.line) + ":" + std::to_string(d.loc.column) + ": " +
                    (d.warning ? "warning: " : "error: ") + d.message + "\n";
  const std::string line = source_line(source, d.loc.line);
  if (d.loc.line < 1 || (line.empty() && d.loc.column <= 1)) return out;
  out += "    " + line + "\n    ";
  // The mark keeps the line's tabs so that it lines up under the text.
  const int col = std::max(d.loc.column, 1);
  for (int i = 0; i < col - 1; ++i) out += i < static_cast<int>(line.size()) && line[i] == '\t' ? '\t' : ' ';
  out += '^';
  for (int i = 1; i < d.loc.length && col - 1 + i < static_cast<int>(line.size()); ++i) out += '~';
  return out + "\n";
}

std::string Diagnostics::format(const std::string& file_name, const std::string& source) const {
  std::vector<Diagnostic> sorted = list_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.loc.line != b.loc.line ? a.loc.line < b.loc.line : a.loc.column < b.loc.column;
  });
  std::string out;
  for (const Diagnostic& d : sorted) out += format_diagnostic(d, file_name, source);
  if (list_.size() >= kMaxListed) out += file_name + ": more messages follow; the first " + std::to_string(kMaxListed) + " are shown\n";
  return out;
}
