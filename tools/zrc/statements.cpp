// statements: the report's statements and blocks to statement code. Every
// statement carries the line it was written on, so zar's trace shows the
// user's own lines. IF and WHILE become Test and GOTO; FOR EACH becomes
// SELECT, Open, the Eof test and READ; headings and footings become Break
// AT and CHECK statements, run once at the start of the main program.
#include <algorithm>

#include "compiler.h"
#include "opcodes.h"

namespace {

// Turns the syntax tree's statements into a stream of words: stmt_start opens each one with its
// operation and line, and the operands follow in a fixed order. block walks a list and hands each
// entry to statement, which picks the writer by kind; bodies inside IF, WHILE and FOR EACH come
// back through block. Jumps use labels that are made first, referred to, and placed when their
// target is reached. Errors go to diag_ while writing goes on, with 0 in place of an unresolved
// name. find_selections has to fill selected_ before for_each consults it.
int op(Op o) { return static_cast<int>(o); }
int code(Code c) { return static_cast<int>(c); }

// A range test, so it relies on the comparison codes lying side by side in the enumeration, from
// Less to Equal.
bool is_comparison(int c) { return c >= code(Code::Less) && c <= code(Code::Equal); }

// The operator that keeps a comparison's meaning when its two sides change places: 5 < X becomes X
// > 5. This is not negation, and Equal comes back unchanged because its sides may be exchanged
// freely.
int mirrored(int c) {
  switch (static_cast<Code>(c)) {
    case Code::Less: return code(Code::Greater);
    case Code::LessEqual: return code(Code::GreaterEqual);
    case Code::Greater: return code(Code::Less);
    case Code::GreaterEqual: return code(Code::LessEqual);
    default: return c;
  }
}

}  // namespace

// The warning sits on the statement after a RETURN or STOP in the same list, so one that ends an
// IF branch gives none. The unreachable statements are still compiled, which reports their own
// errors too.
void Compiler::block(const Block& b) {
  for (size_t i = 0; i < b.size(); ++i) {
    const StmtKind k = b[i]->kind;
    if ((k == StmtKind::Return || k == StmtKind::Stop) && i + 1 < b.size())
      diag_.warning(b[i + 1]->loc, std::string("this statement is never run: it follows ") +
                                       (k == StmtKind::Return ? "RETURN" : "STOP"));
    statement(*b[i]);
  }
}

// Resolves the statement's file and records how the report uses it: as changed for INSERT, UPDATE
// and DELETE, as read otherwise. An unresolved name gives 0, not a negative index, so callers can
// write the result as an operand without a test of their own.
int Compiler::data_file(const Stmt& s, bool change) {
  const int f = file_index(s.name, s.name_loc);
  if (f < 0) return 0;
  if (change) {
    files_[f].changed = true;
    if (!files_[f].update)
      diag_.error(s.name_loc, "`" + s.name + "' is only read; declare it FILE " + s.name + " ... FOR UPDATE to change it");
  } else {
    files_[f].read = true;
  }
  return f;
}

void Compiler::statement(const Stmt& s) {
  const int line = s.loc.line;
  switch (s.kind) {
    case StmtKind::Assign: return assignment(s);
    case StmtKind::Print: return print(s);
    case StmtKind::NewPage:
      stmt_start(op(Op::Print), line);
      word(static_cast<int>(PrintKind::PageBreak));
      return;
    case StmtKind::SkipLines:
      // The same Skip operation serves both forms, so a relative skip is turned into a target line
      // in postfix order: for three lines the words are $line, 3, Add, End. The End is written by
      // hand because the sum is put together here and not by expression.
      stmt_start(op(Op::Skip), line);
      word(code(Code::Variable));
      word(parameter("$line"));
      operand(*s.value);
      word(code(Code::Add));
      word(code(Code::End));
      return;
    case StmtKind::SkipTo:
      stmt_start(op(Op::Skip), line);
      expression(*s.value);
      return;
    case StmtKind::Set:
      stmt_start(op(Op::Set), line);
      word(s.setting);
      expression(*s.value);
      return;
    case StmtKind::If: return if_statement(s);
    case StmtKind::While: return while_statement(s);
    case StmtKind::ForEach: return for_each(s);
    case StmtKind::Call: {
      stmt_start(op(Op::Call), line);
      auto it = procs_.find(s.name);
      if (it == procs_.end()) {
        diag_.error(s.name_loc, "no PROCEDURE named `" + s.name + "' is declared");
        // Fills the place of the label, so the Call keeps its one operand after the error.
        word(0);
      } else {
        ref(it->second);
        // Entered only for a procedure that was found; called_ thus holds names that are declared
        // and used.
        called_.insert(s.name);
      }
      return;
    }
    case StmtKind::Return: stmt_start(op(Op::Return), line); return;
    case StmtKind::Stop: stmt_start(op(Op::EndOfCode), line); return;
    case StmtKind::Select:
    case StmtKind::SelectFirst: {
      const int f = data_file(s, false);
      return select(s, f, s.kind == StmtKind::SelectFirst);
    }
    case StmtKind::Open: stmt_start(op(Op::Open), line); word(data_file(s, false)); return;
    case StmtKind::Read: stmt_start(op(Op::Read), line); word(data_file(s, false)); return;
    case StmtKind::Insert: stmt_start(op(Op::Insert), line); word(data_file(s, true)); return;
    case StmtKind::Update: stmt_start(op(Op::Update), line); word(data_file(s, true)); return;
    case StmtKind::Delete: stmt_start(op(Op::Delete), line); word(data_file(s, true)); return;
  }
}

// Writes the target symbol, then the subscript if there is one, then the value. The checks form
// one chain, so a target gets at most one message, and none of them stops the words from being
// written.
void Compiler::assignment(const Stmt& s) {
  const Expr& t = *s.target;
  const int v = resolve(t);
  const bool element = t.kind == ExprKind::Element;
  stmt_start(op(element ? Op::AssignElement : Op::Assign), s.loc.line);
  word(v < 0 ? 0 : v);
  if (v >= 0) {
    Symbol& sym = syms_[v];
    // Marked before the checks, so a target that is then rejected still counts as set.
    sym.set = true;
    if (sym.kind == Symbol::Total)
      diag_.error(t.loc, "`" + t.name + "' is a total: it sums by itself and is not assigned");
    else if (element && !is_array(sym))
      diag_.error(t.loc, "`" + t.name + "' is not an array; assign it without a subscript");
    else if (!element && is_array(sym))
      diag_.error(t.loc, "`" + t.name + "' is an array of " + std::to_string(sym.elements) +
                             "; assign one element, as in " + t.name + "[1] = ...");
    else if (element && sym.kind == Symbol::Field)
      diag_.warning(t.loc, "INSERT and UPDATE do not write array fields: this changes `" + t.name +
                               "' only for what the report reads and prints");
  }
  if (element) {
    // element_subscript needs the symbol of the array. With an unresolved name there is none, so
    // the subscript is compiled as a plain expression.
    if (v >= 0) element_subscript(syms_[v], *t.args[0]);
    else expression(*t.args[0]);
  }
  expression(*s.value);
}

// Each item becomes a Print statement of its own, all with the line of the PRINT, so an item list
// of three with a closing line end gives four statements. An empty list with newline set gives
// just the line end.
void Compiler::print(const Stmt& s) {
  const int line = s.loc.line;
  for (const PrintItem& item : s.items) {
    stmt_start(op(Op::Print), line);
    switch (item.kind) {
      case PrintItem::Tab:
      case PrintItem::TabRelative:
        word(static_cast<int>(item.kind == PrintItem::Tab ? PrintKind::Tab : PrintKind::TabRelative));
        expression(*item.value);
        break;
      case PrintItem::NewLine: word(static_cast<int>(PrintKind::NewLine)); break;
      case PrintItem::Value:
        // The kind word tells which expressions follow, so the two must agree: the value comes
        // first, then the format, or the width and after it the precision. A format is tested
        // first, and then width and precision are not looked at.
        if (item.format) {
          word(static_cast<int>(PrintKind::ValueUsing));
          expression(*item.value);
          expression(*item.format);
        } else if (item.width && item.precision) {
          word(static_cast<int>(PrintKind::ValueLengthPrecision));
          expression(*item.value);
          expression(*item.width);
          expression(*item.precision);
        } else if (item.width) {
          word(static_cast<int>(PrintKind::ValueLength));
          expression(*item.value);
          expression(*item.width);
        } else if (item.precision) {
          word(static_cast<int>(PrintKind::ValuePrecision));
          expression(*item.value);
          expression(*item.precision);
        } else {
          word(static_cast<int>(PrintKind::Value));
          expression(*item.value);
        }
        break;
    }
  }
  if (s.newline) {
    stmt_start(op(Op::Print), line);
    word(static_cast<int>(PrintKind::NewLine));
  }
}

// test COND then else; then: body; goto end; else: the next branch.
void Compiler::if_statement(const Stmt& s) {
  // One end label serves all branches, while each branch has its own next. With two conditions and
  // an ELSE the order is: Test 1, body 1, Goto end, Test 2, body 2, Goto end, ELSE body, end. A
  // false Test 1 lands on Test 2, a false Test 2 on the ELSE body.
  const int end = new_label();
  for (size_t i = 0; i < s.branches.size(); ++i) {
    const auto& [cond, body] = s.branches[i];
    const int then_label = new_label(), next = new_label();
    // The condition's own line is used, so that an ELSE IF is traced where it stands and not at
    // the first IF.
    stmt_start(op(Op::Test), cond ? cond->loc.line : s.loc.line);
    ref(then_label);
    ref(next);
    if (cond) expression(*cond);
    else word(code(Code::End));
    place(then_label);
    block(body);
    if (s.has_else || i + 1 < s.branches.size()) {  // the last branch without ELSE falls through to the end
      stmt_start(op(Op::Goto), s.loc.line);
      ref(end);
    }
    place(next);
  }
  if (s.has_else) block(s.else_body);
  place(end);
}

void Compiler::while_statement(const Stmt& s) {
  const auto& [cond, body] = s.branches.front();
  const int top = new_label(), body_label = new_label(), exit = new_label();
  // Placed before the Test, so that the closing Goto evaluates the condition again on each round.
  place(top);
  stmt_start(op(Op::Test), s.loc.line);
  ref(body_label);
  ref(exit);
  if (cond) expression(*cond);
  else word(code(Code::End));
  place(body_label);
  block(body);
  // The jump back carries the line of the loop's end; an end_line of 0 counts as unknown and gives
  // way to the line of the WHILE.
  stmt_start(op(Op::Goto), s.end_line ? s.end_line : s.loc.line);
  ref(top);
  place(exit);
}

// The files whose records some statement chooses by a condition or order:
// a FOR EACH over any other file needs no SELECT to undo an earlier choice,
// and reads the file as it is (standard input for zar -s).
void Compiler::find_selections(const Block& b) {
  // Looks into every nested body as well, because a choice made deep inside a branch or loop also
  // affects a later FOR EACH over the same file.
  for (const auto& s : b) {
    if (s->kind == StmtKind::SelectFirst || s->kind == StmtKind::Select ||
        (s->kind == StmtKind::ForEach && (s->where || !s->order.empty())))
      selected_.insert(s->name);
    for (const auto& branch : s->branches) find_selections(branch.second);
    find_selections(s->else_body);
    find_selections(s->body);
  }
}

// SELECT, then Open; the loop tests Eof, runs the body and READs the next.
void Compiler::for_each(const Stmt& s) {
  const int f = data_file(s, false);
  // Remembers whether an outer loop already holds this file. Only the loop that entered f into
  // open_loops_ may take it out again; otherwise the inner loop's end would make the file look
  // free while the outer body is still being compiled.
  const bool nested = open_loops_.count(f) > 0;
  if (nested && !files_.empty())
    diag_.error(s.name_loc, "a FOR EACH over " + s.name + " is already running here; one file is read by one loop at a time");
  // For a plain FOR EACH over a file in selected_, this writes a SELECT whose condition, tree and
  // sort words are all 0, which replaces the earlier choice by all records.
  if (s.where || !s.order.empty() || selected_.count(s.name)) select(s, f, false);
  const int line = s.loc.line, end_line = s.end_line ? s.end_line : s.loc.line;
  // No Read comes before the first Test, so Open has to provide the first record; the Read after
  // the body only moves on to the next.
  stmt_start(op(Op::Open), line);
  word(f);
  const int top = new_label(), body = new_label(), exit = new_label();
  place(top);
  stmt_start(op(Op::Test), line);
  // The labels stand the other way round than in WHILE: the condition is Eof, so the true branch
  // leaves the loop and the false one enters the body.
  ref(exit);
  ref(body);
  word(code(Code::Eof));
  word(f);
  word(code(Code::End));
  place(body);
  if (!nested) open_loops_.insert(f);
  block(s.body);
  if (!nested) open_loops_.erase(f);
  stmt_start(op(Op::Read), end_line);
  word(f);
  stmt_start(op(Op::Goto), end_line);
  ref(top);
  place(exit);
}

// SELECT mode FILE continuation condition tree sort, with the condition, its
// tree and the sort list placed between the statement and its continuation.
void Compiler::select(const Stmt& s, int file, bool first) {
  // The fixed words must be complete before the variable parts begin, so they hold references to
  // labels placed further down. Execution goes on at cont, which jumps over those parts; a part
  // that is absent has 0 in place of its reference.
  const int cont = new_label(), cond = new_label(), tree = new_label(), sort = new_label();
  stmt_start(op(Op::Select), s.loc.line);
  word(first ? 1 : kSelectAll);
  word(file);
  ref(cont);
  if (s.where) {
    ref(cond);
    ref(tree);
  } else {
    word(0);
    word(0);
  }
  if (!s.order.empty()) ref(sort);
  else word(0);
  if (s.where) {
    place(cond);
    // The condition is written twice: as an expression to test each record, and as a tree for the
    // key bounds. What the tree leaves opaque is therefore still checked.
    expression(*s.where);
    condition_tree(*s.where, file, tree);
  }
  if (!s.order.empty()) {
    place(sort);
    sort_list(s.order, file);
  }
  place(cont);
}

// The condition as the tree that SELECT analyses for key bounds: AND nodes
// and comparisons of plain values; anything else is one opaque word, which
// leaves that part to the test of each record. A field of the selected file
// goes on the left, the operator mirrored when it was written on the right.
void Compiler::condition_tree(const Expr& e, int file, int label) {
  place(label);
  // With probe set, leaf only answers whether x is a plain value and writes nothing. Both sides
  // have to be known as leaves before the operator word goes out, since written words are not
  // taken back here.
  auto leaf = [&](const Expr& x, bool probe) -> bool {
    if (x.kind == ExprKind::Number || x.kind == ExprKind::String) {
      if (probe) return true;
      word(code(x.kind == ExprKind::Number ? Code::Constant : Code::String));
      word(x.kind == ExprKind::Number ? constant(x.number) : string_index(x.text));
      return true;
    }
    if (x.kind != ExprKind::Name) return false;
    const int v = resolve(x, true);
    if (v < 0 || is_array(syms_[v])) return false;
    if (!probe) {
      word(code(Code::Variable));
      word(v);
    }
    return true;
  };
  auto of_file = [&](const Expr& x) {
    if (x.kind != ExprKind::Name) return false;
    const int v = resolve(x, true);
    return v >= 0 && syms_[v].kind == Symbol::Field && syms_[v].file == file;
  };
  // Each side of an AND is analysed by itself. For A = 1 AND (B = 2 OR C = 3) the left child is a
  // comparison node, and the right one, an OR, becomes the single word 0.
  if (e.kind == ExprKind::Binary && e.op == code(Code::And)) {
    const int l = new_label(), r = new_label();
    word(e.op);
    ref(l);
    ref(r);
    condition_tree(*e.args[0], file, l);
    condition_tree(*e.args[1], file, r);
    return;
  }
  if (e.kind == ExprKind::Binary && is_comparison(e.op) && leaf(*e.args[0], true) && leaf(*e.args[1], true)) {
    // Exchanged only if the right side alone is a field of the file: 18 <= AGE is written as
    // GreaterEqual, AGE, 18. When both sides are such fields, or neither is, the written order
    // stays.
    const bool swap = !of_file(*e.args[0]) && of_file(*e.args[1]);
    const Expr& left = swap ? *e.args[1] : *e.args[0];
    const Expr& right = swap ? *e.args[0] : *e.args[1];
    const int l = new_label(), r = new_label();
    word(swap ? mirrored(e.op) : e.op);
    ref(l);
    ref(r);
    place(l);
    leaf(left, false);
    place(r);
    leaf(right, false);
    return;
  }
  word(0);
}

void Compiler::sort_list(const std::vector<SortItem>& order, int file) {
  // Index 31 is the 32nd key, the first one too many, so the message points at it.
  if (order.size() > 31) diag_.error(order[31].key->loc, "a sort order has at most 31 keys");
  for (const SortItem& item : order) {
    const Expr& k = *item.key;
    const int v = resolve(k);
    const bool element = k.kind == ExprKind::Element;
    // Each key is a code, a symbol, the subscript for an element, and the direction. Since
    // subscripts vary in length, the list has no count and is closed by kSortEnd.
    word(code(element ? Code::Element : Code::Variable));
    word(v < 0 ? 0 : v);
    if (v >= 0) {
      const Symbol& sym = syms_[v];
      if (sym.kind != Symbol::Field || sym.file != file)
        diag_.error(k.loc, "records are sorted by fields of the file read, not by `" + k.name + "'");
      else if (element && !is_array(sym))
        diag_.error(k.loc, "`" + k.name + "' is not an array; sort by it without a subscript");
      else if (!element && is_array(sym))
        diag_.error(k.loc, "`" + k.name + "' is an array; sort by one element, as in " + k.name + "[1]");
    }
    if (element) {
      if (v >= 0) element_subscript(syms_[v], *k.args[0]);
      else expression(*k.args[0]);
    }
    word(item.descending ? kSortDescending : kSortAscending);
  }
  word(kSortEnd);
}

// One control break: CHECK for the fields of a data file, Break AT for
// report variables; the block follows and ends with RETURN.
void Compiler::group_break(const BlockDecl& b) {
  const bool heading = b.kind == BlockKind::GroupHeading;
  // -2 means that no usable watch has been seen yet; the first one sets the kind that the others
  // must match, a file index of 0 or more, or -1.
  int file = -2;  // -1: report variables
  bool ok = true;
  std::vector<int> items;
  for (const ExprPtr& w : b.watch) {
    const int v = resolve(*w);
    // Pushed even when negative, so that items and b.watch keep the same indexes for the loop that
    // writes them.
    items.push_back(v);
    if (v < 0) {
      ok = false;
      continue;
    }
    const Symbol& s = syms_[v];
    int f = -1;
    if (s.kind == Symbol::Field) f = s.file;
    else if (s.kind != Symbol::Variable) {
      diag_.error(w->loc, std::string("a ") + (heading ? "HEADING" : "FOOTING") +
                              " OF watches fields and variables; `" + w->name + "' is " +
                              (s.kind == Symbol::Total ? "a total" : "a parameter"));
      ok = false;
      continue;
    }
    const bool element = w->kind == ExprKind::Element;
    if (element && !is_array(s)) diag_.error(w->loc, "`" + w->name + "' is not an array; name it without a subscript");
    if (!element && is_array(s))
      diag_.error(w->loc, "`" + w->name + "' is an array; watch one element, as in " + w->name + "[1]");
    if (file != -2 && f != file) {
      diag_.error(w->loc, "one HEADING OF or FOOTING OF watches the fields of one file, or variables; `" + w->name +
                              "' is not of the same kind as the first");
      ok = false;
    }
    if (file == -2) file = f;
  }
  const int skip = new_label();
  // Mixed or unresolved watches take the BreakAt form, whose words are well formed without a file;
  // the body is compiled in either case, so its errors are reported too.
  if (ok && file >= 0) {
    stmt_start(op(Op::Check), b.loc.line);
    word(file);
    word(0);
    word(0);
  } else {
    stmt_start(op(Op::BreakAt), b.loc.line);
  }
  // The statement only registers the block: execution goes on at skip, and the body written in
  // between runs when the break occurs. Two fields of file 0 under a HEADING give Check, 0, 0, 0,
  // skip, kBreakStart, kBreakFields, 2 and then the two fields.
  ref(skip);
  word(heading ? kBreakStart : kBreakEnd);
  word(kBreakFields);
  word(static_cast<int>(b.watch.size()));
  for (size_t i = 0; i < b.watch.size(); ++i) {
    const Expr& w = *b.watch[i];
    const bool element = w.kind == ExprKind::Element;
    word(code(element ? Code::Element : Code::Variable));
    word(items[i] < 0 ? 0 : items[i]);
    if (items[i] >= 0) syms_[items[i]].used = true;
    if (element) expression(*w.args[0]);
  }
  block(b.body);
  stmt_start(op(Op::Return), b.end_line ? b.end_line : b.loc.line);
  place(skip);
}

// The report's and pages' headings and footings, then the control breaks:
// headings outermost first (the shortest watch list), footings innermost
// first, so that nested groups close and open in the right order.
void Compiler::registrations(const Program& p) {
  for (const BlockDecl& b : p.blocks) {
    int what = 0, when = 0;
    switch (b.kind) {
      case BlockKind::ReportHeading: what = kBreakReport, when = kBreakStart; break;
      case BlockKind::ReportFooting: what = kBreakReport, when = kBreakEnd; break;
      case BlockKind::PageHeading: what = kBreakPage, when = kBreakStart; break;
      case BlockKind::PageFooting: what = kBreakPage, when = kBreakEnd; break;
      // Group headings and footings are left for the second pass, as they must be sorted first.
      default: continue;
    }
    const int skip = new_label();
    stmt_start(op(Op::BreakAt), b.loc.line);
    ref(skip);
    word(when);
    word(what);
    block(b.body);
    stmt_start(op(Op::Return), b.end_line ? b.end_line : b.loc.line);
    place(skip);
  }
  std::vector<const BlockDecl*> headings, footings;
  for (const BlockDecl& b : p.blocks) {
    if (b.kind == BlockKind::GroupHeading) headings.push_back(&b);
    if (b.kind == BlockKind::GroupFooting) footings.push_back(&b);
  }
  // A stable sort keeps the written order among blocks with equally long watch lists. Lists of 2,
  // 1 and 3 items are registered as 1, 2, 3 for headings and as 3, 2, 1 for footings.
  std::stable_sort(headings.begin(), headings.end(),
                   [](const BlockDecl* a, const BlockDecl* b) { return a->watch.size() < b->watch.size(); });
  std::stable_sort(footings.begin(), footings.end(),
                   [](const BlockDecl* a, const BlockDecl* b) { return a->watch.size() > b->watch.size(); });
  for (const BlockDecl* b : headings) group_break(*b);
  for (const BlockDecl* b : footings) group_break(*b);
}
