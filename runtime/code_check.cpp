// code_check: follows every reachable statement of a report's code and checks
// its operands against the code size and the table sizes.
#include "code_check.h"

#include <cstdio>

#include "opcodes.h"
#include "report_image.h"

namespace {

// Only the first fault is kept: once ok is false, later calls leave position and reason alone. The
// result is false so that a caller can record the fault and give up in one return statement.
bool fail(CodeCheck& check, int position, const char* reason) {
  if (check.ok) {
    check.ok = false;
    check.position = position;
    check.reason = reason;
  }
  return false;
}

// Reads the word at *pos into *word and advances, or fails when it lies
// past the end of the code.
bool take(const CodeView& v, int* pos, int16_t* word, CodeCheck& check, const char* what) {
  // The negative test matters because some positions come straight from code words, such as the
  // sort list offset in a SELECT, which nothing checks before this read.
  if (*pos < 0 || *pos >= v.size) return fail(check, *pos, what);
  *word = v.code[(*pos)++];
  return true;
}

// Reads one word and requires 0 <= word < limit, so a table with no entries rejects every index.
// The position is saved before take advances it, so that the fault names the operand and not the
// word after it.
bool take_index(const CodeView& v, int* pos, int limit, CodeCheck& check, const char* what) {
  int at = *pos;
  int16_t w;
  if (!take(v, pos, &w, check, "operand runs past the end of the code")) return false;
  if (w < 0 || w >= limit) return fail(check, at, what);
  return true;
}

// The first region given to an index stays. Callers mark a position before it has been checked, so
// an index outside the code is ignored here and left for the following read to report.
void mark(CodeCheck& check, int index, CodeRegion region) {
  if (index >= 0 && index < static_cast<int>(check.regions.size()) && check.regions[index] == CodeRegion::None)
    check.regions[index] = region;
}

// Works through a list of statement positions instead of recursing. Decoding a statement pushes
// its targets and, where control can go on, the position after it; a position enters the list at
// most once, so a GOTO that loops back still lets the walk end.
class Walker {
 public:
  Walker(const CodeView& v, CodeCheck& check) : v_(v), check_(check), seen_(v.size > 0 ? v.size : 0, 0) {}

  bool run(int main_entry) {
    if (!push_target(main_entry, main_entry)) return false;
    while (!work_.empty()) {
      int pc = work_.back();
      work_.pop_back();
      if (!statement(pc)) return false;
    }
    return true;
  }

 private:
  bool push_target(int target, int at) {
    // The fault is placed at the word that named the target, since the target itself may lie
    // outside the code.
    if (!is_statement_position(v_, target)) return fail(check_, at, "statement target out of range");
    if (!seen_[target]) {
      // Set when the position is pushed, not when it is popped, so that two jumps to the same
      // statement cannot queue it twice.
      seen_[target] = 1;
      work_.push_back(target);
    }
    return true;
  }

  // A target operand word at *pos.
  bool target_operand(int* pos) {
    int at = *pos;
    int16_t w;
    if (!take(v_, pos, &w, check_, "operand runs past the end of the code")) return false;
    return push_target(w, at);
  }

  bool expression_operand(int* pos) {
    mark(check_, *pos, CodeRegion::Expression);
    return scan_expression(v_, *pos, pos, check_);
  }

  bool simple(const StatementInfo& info, int* pos) {
    // Each letter stands for one operand, in the order the words lie in the code. An E may take up
    // many words, so the position of a later operand is known only after the earlier ones have
    // been decoded.
    for (const char* o = info.operands; *o; ++o) {
      int16_t w;
      switch (*o) {
        case 'T':
          if (!target_operand(pos)) return false;
          break;
        case 'F':
          if (!take_index(v_, pos, v_.files, check_, "FILE index out of range")) return false;
          break;
        case 'V':
          if (!take_index(v_, pos, v_.vars, check_, "VAR index out of range")) return false;
          break;
        case 'W':
          if (!take(v_, pos, &w, check_, "operand runs past the end of the code")) return false;
          break;
        case 'E':
          if (!expression_operand(pos)) return false;
          break;
      }
    }
    return true;
  }

  bool print(int* pos) {
    int16_t kind;
    if (!take(v_, pos, &kind, check_, "operand runs past the end of the code")) return false;
    for (int i = 0; i < print_expression_count(kind); ++i)
      if (!expression_operand(pos)) return false;
    return true;
  }

  // Word order: a target, two plain words, then for kBreakFields a count and that many fields.
  // Each field is a kind word and a VAR index, and a kind other than Code::Variable is followed by
  // a subscript expression.
  bool break_at(int* pos) {
    int16_t when, what;
    if (!target_operand(pos)) return false;
    if (!take(v_, pos, &when, check_, "operand runs past the end of the code")) return false;
    if (!take(v_, pos, &what, check_, "operand runs past the end of the code")) return false;
    if (what == kBreakFields) {
      int at = *pos;
      int16_t count;
      if (!take(v_, pos, &count, check_, "operand runs past the end of the code")) return false;
      if (count < 0) return fail(check_, at, "negative field count");
      for (int i = 0; i < count; ++i) {
        int16_t item;
        if (!take(v_, pos, &item, check_, "field list runs past the end of the code")) return false;
        if (!take_index(v_, pos, v_.vars, check_, "VAR index out of range")) return false;
        if (item != static_cast<int16_t>(Code::Variable) && !expression_operand(pos)) return false;
      }
    }
    // The block follows the statement's words and runs later as a subroutine.
    if (what == kBreakFields || what == kBreakPage || what == kBreakReport) return push_target(*pos, *pos);
    return true;
  }

  bool condition_tree(int root) {
    // Depth-first over the nodes; a node reached twice (a cycle or a shared
    // node) would make the analysis loop or repeat without end.
    std::vector<int> stack{root};
    // One flag per code index bounds the work: a node is expanded once at most, and each expansion
    // pushes no more than two children.
    std::vector<uint8_t> visited(v_.size, 0);
    while (!stack.empty()) {
      int node = stack.back();
      stack.pop_back();
      if (node < 0 || node >= v_.size) return fail(check_, node, "condition tree node out of range");
      if (visited[node]) return fail(check_, node, "condition tree node reached twice");
      visited[node] = 1;
      mark(check_, node, CodeRegion::TreeNode);
      int16_t op = v_.code[node];
      // A node has no line-number word, unlike a statement, so its operands start right after the
      // operator.
      int pos = node + 1;
      if (is_tree_operator(op)) {
        int16_t left, right;
        if (!take(v_, &pos, &left, check_, "condition tree node runs past the end of the code")) return false;
        if (!take(v_, &pos, &right, check_, "condition tree node runs past the end of the code")) return false;
        // The right child goes in first so that the left one is popped first; with faults on both
        // sides, the left one is reported.
        stack.push_back(right);
        stack.push_back(left);
      } else if (op == static_cast<int16_t>(Code::Constant)) {
        if (!take_index(v_, &pos, v_.constants, check_, "constant index out of range")) return false;
      } else if (op == static_cast<int16_t>(Code::Variable)) {
        if (!take_index(v_, &pos, v_.vars, check_, "VAR index out of range")) return false;
      } else if (op == static_cast<int16_t>(Code::String)) {
        if (!take_index(v_, &pos, v_.strings, check_, "string index out of range")) return false;
      }
    }
    return true;
  }

  // Each entry is a kind, a VAR index, a subscript expression when the kind is Code::Element, and
  // an order word. Only kSortEnd in the place of a kind ends the list; running out of code first
  // is a fault.
  bool sort_list(int pos) {
    mark(check_, pos, CodeRegion::SortList);
    for (;;) {
      int16_t kind, order;
      if (!take(v_, &pos, &kind, check_, "sort list runs past the end of the code")) return false;
      if (kind == kSortEnd) return true;
      if (!take_index(v_, &pos, v_.vars, check_, "VAR index out of range")) return false;
      if (kind == static_cast<int16_t>(Code::Element) && !scan_expression(v_, pos, &pos, check_)) return false;
      if (!take(v_, &pos, &order, check_, "sort list runs past the end of the code")) return false;
    }
  }

  // Six words follow the statement head: mode, FILE index, target, condition, tree and sort. The
  // last three are code indexes of data kept elsewhere, with 0 meaning absent, so checking them
  // does not move *pos.
  bool select(int* pos) {
    int16_t mode, condition, tree, sort;
    if (!take(v_, pos, &mode, check_, "operand runs past the end of the code")) return false;
    if (!take_index(v_, pos, v_.files, check_, "FILE index out of range")) return false;
    if (!target_operand(pos)) return false;
    int at = *pos;
    if (!take(v_, pos, &condition, check_, "operand runs past the end of the code")) return false;
    if (!take(v_, pos, &tree, check_, "operand runs past the end of the code")) return false;
    if (!take(v_, pos, &sort, check_, "operand runs past the end of the code")) return false;
    int end;
    if (condition != 0) {
      if (condition < 0 || condition >= v_.size) return fail(check_, at, "condition out of range");
      mark(check_, condition, CodeRegion::Expression);
      // The end is not used: the expression lies apart from the statement, whose own words are
      // already read.
      if (!scan_expression(v_, condition, &end, check_)) return false;
    }
    if (tree != 0 && !condition_tree(tree)) return false;
    if (sort != 0 && !sort_list(sort)) return false;
    return true;
  }

  // push_target has already checked that pc and pc + 1 lie inside the code, so the opcode is read
  // without a further test.
  bool statement(int pc) {
    // Assigned directly, not through mark, so a statement replaces whatever region was noted here
    // before.
    check_.regions[pc] = CodeRegion::Statement;
    int16_t opcode = v_.code[pc];
    // For a statement at 10, the opcode is at 10, the line number at 11 and the first operand at
    // 12.
    int pos = pc + 2;  // past the opcode and line-number words
    if (opcode == kOpcodeStop) return true;
    const StatementInfo* info = statement_info(opcode);
    if (info == nullptr) return push_target(pos, pc);  // skipped at run time
    bool ok = true;
    switch (info->layout) {
      case Layout::Simple: ok = simple(*info, &pos); break;
      case Layout::Print: ok = print(&pos); break;
      case Layout::Check: {
        int16_t unused;  // two words the runtime does not use
        // The && chain also fixes the reading order: each call moves pos on to where the next one
        // starts.
        ok = take_index(v_, &pos, v_.files, check_, "FILE index out of range") &&
             take(v_, &pos, &unused, check_, "operand runs past the end of the code") &&
             take(v_, &pos, &unused, check_, "operand runs past the end of the code") && break_at(&pos);
        break;
      }
      case Layout::Break: ok = break_at(&pos); break;
      case Layout::Select: ok = select(&pos); break;
    }
    if (!ok) return false;
    // By now pos is just past the last operand. No word names this successor, so a fault is placed
    // at the statement itself; one that falls through at the very end of the code fails here.
    if (info->falls_through) return push_target(pos, pc);
    return true;
  }

  // Both references belong to the caller and must outlive the walker.
  const CodeView& v_;
  CodeCheck& check_;
  std::vector<uint8_t> seen_;
  std::vector<int> work_;
};

}  // namespace

// The view borrows the image's code array without copying it, so it must not be used after the
// image lets that array go.
CodeView code_view(const ReportImage& image) {
  return CodeView{image.code.get(), image.code_size, image.file_count, image.var_count, image.string_count,
                  image.constant_count};
}

// Nested subscripts are counted, not recursed into: each opens a level, and an end marker closes
// the innermost one. Take a subscripted VAR at 20 with its index at 21, a constant code at 22 with
// its index at 23, and end markers at 24 and 25: depth becomes 1 at 20 and 0 at 24, and the marker
// at 25 ends the scan with *end = 26. Operand words are consumed with their code, so one that
// happens to equal an end marker is not taken for it.
bool scan_expression(const CodeView& v, int pos, int* end, CodeCheck& check) {
  int depth = 0;  // nested subscript expressions still open
  for (;;) {
    int16_t w;
    if (!take(v, &pos, &w, check, "expression runs past the end of the code")) return false;
    if (w == static_cast<int16_t>(Code::End) || w == kCodeStop) {
      if (depth == 0) {
        *end = pos;
        return true;
      }
      --depth;
      continue;
    }
    const CodeInfo* info = code_info(w);
    if (info == nullptr) continue;  // unknown codes are skipped at run time
    switch (info->operand) {
      case CodeOperand::None: break;
      case CodeOperand::Constant:
        if (!take_index(v, &pos, v.constants, check, "constant index out of range")) return false;
        break;
      case CodeOperand::Var:
        if (!take_index(v, &pos, v.vars, check, "VAR index out of range")) return false;
        break;
      case CodeOperand::VarSubscript:
        if (!take_index(v, &pos, v.vars, check, "VAR index out of range")) return false;
        ++depth;
        break;
      case CodeOperand::String:
        if (!take_index(v, &pos, v.strings, check, "string index out of range")) return false;
        break;
      case CodeOperand::File:
        if (!take_index(v, &pos, v.files, check, "FILE index out of range")) return false;
        break;
      case CodeOperand::Lookup: {
        int16_t kind;
        if (!take(v, &pos, &kind, check, "expression runs past the end of the code")) return false;
        if (kind == static_cast<int16_t>(Code::Variable) || kind == static_cast<int16_t>(Code::Element)) {
          if (!take_index(v, &pos, v.vars, check, "VAR index out of range")) return false;
          // The subscript expression follows the VAR index and needs an end marker of its own.
          if (kind == static_cast<int16_t>(Code::Element)) ++depth;
        }
        break;
      }
    }
  }
}

// The result of run is not needed, as check.ok carries it. After a fault the regions cover only
// what was walked up to then.
CodeCheck check_report_code(const CodeView& view, int main_entry) {
  CodeCheck check;
  check.regions.assign(view.size > 0 ? view.size : 0, CodeRegion::None);
  Walker walker(view, check);
  walker.run(main_entry);
  return check;
}
