// code_check: the load-time checks of a report's code. Starting from the MAIN
// entry point it follows every path the interpreter can take (fall-through,
// GOTO, CALL and Test targets, Break AT blocks and skip targets, SELECT
// continuations) and decodes each statement it reaches exactly as the
// statement handlers read it, checking that every word lies inside the code
// and every FILE, VAR, string and constant index and every target is in
// range. Expressions, condition trees and sort lists named by SELECT
// are checked the same way. Once a report has passed, the interpreter and the
// handlers read operands without further bounds checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReportImage;

// What the tables hold, for index checks.
struct CodeView {
  const int16_t* code;
  int size;
  int files;
  int vars;
  int strings;
  int constants;
};

CodeView code_view(const ReportImage& image);

// What was found at a code index by the walk (used by the disassembler).
enum class CodeRegion : uint8_t { None, Statement, Expression, TreeNode, SortList };

struct CodeCheck {
  bool ok = true;
  int position = -1;        // code index where the first fault was found
  std::string reason;       // what was wrong there (for tools; zar prints its fixed message)
  std::vector<CodeRegion> regions;  // per code index, filled while walking
};

// Walks the whole code as described above.
CodeCheck check_report_code(const CodeView& view, int main_entry);

// An expression at pos: its end (just past the end marker) in *end, or false
// with the fault in check.
bool scan_expression(const CodeView& view, int pos, int* end, CodeCheck& check);

// True when a statement may start at this index (opcode and line words fit).
inline bool is_statement_position(const CodeView& view, int index) {
  return index >= 0 && index + 1 < view.size;
}
