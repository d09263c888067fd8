// diagnostics: the errors and warnings of one compilation, each at a place in
// the source, printed the way a user can act on them: file:line:column, the
// line itself, a mark under the offending text, and what was wrong.
#pragma once

#include <string>
#include <vector>

// A place in the source: 1-based line and column, and the length to mark.
struct SourceLoc {
  int line = 0;
  int column = 0;
  int length = 1;
};

struct Diagnostic {
  bool warning = false;
  SourceLoc loc;
  std::string message;
};

class Diagnostics {
 public:
  static constexpr size_t kMaxListed = 100;  // a run lists this many messages at most

  void error(const SourceLoc& loc, const std::string& message) { add(false, loc, message); }
  void warning(const SourceLoc& loc, const std::string& message) { add(true, loc, message); }
  int errors() const { return errors_; }
  const std::vector<Diagnostic>& all() const { return list_; }

  // Every diagnostic in source order, formatted against the source text.
  std::string format(const std::string& file_name, const std::string& source) const;

 private:
  void add(bool warning, const SourceLoc& loc, const std::string& message);
  std::vector<Diagnostic> list_;
  int errors_ = 0;
};

// One diagnostic as printed: "FILE:L:C: error: MESSAGE", the line, the mark.
std::string format_diagnostic(const Diagnostic& d, const std::string& file_name, const std::string& source);
