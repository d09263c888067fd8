// parse_statements: one statement of a report, PRINT, IF, WHILE, FOR EACH, SELECT, the
// data statements and assignment; each ends at the end of its line.
#include "parser.h"
#include "parser_state.h"

namespace parse_detail {

// Chooses a statement by its first word and fills a Stmt that passes to the caller. Simple
// statements are read by methods that return a bool; on false the Stmt is dropped, the line
// skipped and null returned, so parsing resumes after the fault. IF, WHILE and FOR EACH take over
// the Stmt and recover by themselves: even after a bad header they read the body through block(),
// which calls statement() again, so that their END is still matched. block_depth_ counts the
// statements open at once along that recursion.
std::unique_ptr<Stmt> Parser::statement() {
  auto s = std::make_unique<Stmt>();
  s->loc = cur().loc;
  bool ok = false;
  // Tested before Depth adds this statement, so kMaxBlockDepth of them may stand inside one
  // another. An ELSE IF adds no level, because if_statement() loops instead of coming back here.
  if ((at_kw("IF") || at_kw("WHILE") || at_kw("FOR")) && block_depth_ >= kMaxBlockDepth) {
    diag_.error(cur().loc, "blocks nest too deeply here; move the inner ones into a PROCEDURE");
    skip_line();
    return nullptr;
  }
  // A destructor takes the count back on every way out; bodies are parsed while it lives and so
  // see the raised value.
  struct Depth {
    int& d;
    explicit Depth(int& x) : d(++x) {}
    ~Depth() { --d; }
  } depth(block_depth_);
  if (cur().kind != Tok::Name) {
    expected("a statement");
    skip_line();
    return nullptr;
  }
  if (accept_kw("PRINT")) ok = print(*s);
  else if (accept_kw("NEWPAGE")) s->kind = StmtKind::NewPage, ok = end_of_line("NEWPAGE");
  else if (accept_kw("SKIP")) ok = skip(*s);
  else if (accept_kw("SET")) ok = set(*s);
  else if (accept_kw("IF")) return if_statement(std::move(s));
  else if (accept_kw("WHILE")) return while_statement(std::move(s));
  else if (accept_kw("FOR")) return for_each(std::move(s));
  else if (accept_kw("CALL")) {
    s->kind = StmtKind::Call;
    ok = expect_name(&s->name, &s->name_loc, "a procedure name after CALL") && end_of_line("CALL");
  } else if (accept_kw("RETURN")) s->kind = StmtKind::Return, ok = end_of_line("RETURN");
  else if (accept_kw("STOP")) s->kind = StmtKind::Stop, ok = end_of_line("STOP");
  else if (accept_kw("SELECT")) ok = select(*s);
  else if (data_statement(*s, &ok)) {
  } else {
    // LET is optional, but it allows a statement word as a target: LET print = 1 reaches
    // assignment(), while print = 1 is read as a PRINT.
    accept_kw("LET");
    ok = assignment(*s);
  }
  if (!ok) {
    skip_line();
    return nullptr;
  }
  return s;
}

// The result says whether the statement is one of these; whether it was read well goes to ok,
// which is left alone on false.
bool Parser::data_statement(Stmt& s, bool* ok) {
  static const struct { const char* word; StmtKind kind; } kData[] = {
      {"OPEN", StmtKind::Open}, {"READ", StmtKind::Read}, {"INSERT", StmtKind::Insert},
      {"UPDATE", StmtKind::Update}, {"DELETE", StmtKind::Delete}};
  for (const auto& d : kData) {
    // The name after the word decides, so read = 5 still falls through to assignment().
    if (!at_kw(d.word) || ahead(1).kind != Tok::Name) continue;
    advance();
    s.kind = d.kind;
    *ok = expect_name(&s.name, &s.name_loc, std::string("a file name after ") + d.word) && end_of_line(d.word);
    return true;
  }
  return false;
}

bool Parser::assignment(Stmt& s) {
  s.kind = StmtKind::Assign;
  // Catches a line such as foo bar early, so that the message asks for a statement and not for
  // `='.
  if (cur().text[0] != '$' && ahead(1).kind != Tok::Punct) return expected("a statement");
  s.target = reference();
  if (!s.target) return false;
  if (!accept_punct("=")) {
    if (at_punct("==")) {
      diag_.error(cur().loc, "expected `=' to assign (`==' compares)");
      return false;
    }
    return expected("`=' after `" + s.target->name + "' (or a statement keyword such as PRINT)");
  }
  s.value = expression();
  return s.value && end_of_line("the assignment");
}

bool Parser::print(Stmt& s) {
  s.kind = StmtKind::Print;
  if (accept_punct(";")) {
    s.newline = false;
    return end_of_line("`;'");
  }
  if (cur().kind == Tok::Newline || cur().kind == Tok::End) return end_of_line("PRINT");
  for (;;) {
    PrintItem item;
    if (!print_item(item)) return false;
    s.items.push_back(std::move(item));
    // After a comma the list may run on to the next line; without one the line end closes it.
    if (accept_punct(",")) {
      skip_newlines();
      continue;
    }
    if (accept_punct(";")) s.newline = false;
    break;
  }
  return end_of_line(s.newline ? "the PRINT items (separate them with `,')" : "`;'");
}

bool Parser::print_item(PrintItem& item) {
  item.loc = cur().loc;
  if (at_kw("TAB") && ahead(1).kind == Tok::Punct && ahead(1).text == "(") {
    advance();
    advance();
    ++nest_;
    // The + is taken before expression() can read it as a sign: TAB(+5) is relative, TAB(5) is a
    // column.
    item.kind = accept_punct("+") ? PrintItem::TabRelative : PrintItem::Tab;
    item.value = expression();
    --nest_;
    return item.value && expect_punct(")", "after the TAB column");
  }
  // NL is a line break only as a whole item; in NL + 1 it is an ordinary name.
  if (at_kw("NL") && (ahead(1).kind == Tok::Newline || ahead(1).kind == Tok::End ||
                      (ahead(1).kind == Tok::Punct && (ahead(1).text == "," || ahead(1).text == ";")))) {
    advance();
    item.kind = PrintItem::NewLine;
    return true;
  }
  item.value = expression();
  if (!item.value) return false;
  if (accept_punct(":")) {
    if (!at_punct(":")) {
      // unary() stops before any + or *, so a computed width needs brackets. x:8:2 sets width 8
      // and precision 2, and x::2 sets the precision alone.
      item.width = unary();
      if (!item.width) return false;
    }
    if (accept_punct(":")) {
      item.precision = unary();
      if (!item.precision) return false;
    }
  }
  if (accept_kw("USING")) {
    if (item.width || item.precision) {
      diag_.error(cur().loc, "a value is printed either with a width (value:width) or USING a picture, not both");
      return false;
    }
    item.format = unary();
    if (!item.format) return false;
  }
  return true;
}

bool Parser::skip(Stmt& s) {
  if (accept_kw("TO")) {
    accept_kw("LINE");
    s.kind = StmtKind::SkipTo;
    s.value = expression();
    return s.value && end_of_line("SKIP TO LINE n");
  }
  s.kind = StmtKind::SkipLines;
  s.value = expression();
  if (!s.value) return false;
  if (!accept_kw("LINES") && !accept_kw("LINE")) return expected("LINES after SKIP n (or SKIP TO LINE n)");
  return end_of_line("SKIP n LINES");
}

bool Parser::set(Stmt& s) {
  s.kind = StmtKind::Set;
  if (cur().kind != Tok::Name || (s.setting = setting_code(cur().text)) == 0)
    return expected("a setting after SET (PAGELENGTH PAGEWIDTH FIRSTLINE LASTLINE MAXPAGES SKIPPAGES TRACE NOOUTPUT)");
  s.name = cur().text;
  advance();
  accept_punct("=");
  s.value = expression();
  return s.value && end_of_line("SET");
}

std::unique_ptr<Stmt> Parser::if_statement(std::unique_ptr<Stmt> s) {
  s->kind = StmtKind::If;
  const int open_line = s->loc.line;
  for (;;) {
    ExprPtr cond = expression();
    // A bad header costs only its line. The body is read all the same, or its END would close an
    // outer block; the branch may then hold a null condition.
    if (!cond || !expect_kw("THEN", "after the IF condition") || !end_of_line("THEN")) {
      skip_line();
      cond = cond ? std::move(cond) : nullptr;
    }
    Block body;
    const bool closed = block(body, "IF", open_line, true);
    s->branches.emplace_back(std::move(cond), std::move(body));
    if (!closed) return s;
    if (at_kw("ELSE")) {
      advance();
      // ELSE IF adds a branch to the same Stmt, so one END closes the whole chain: IF, ELSE IF,
      // ELSE gives two branches and an else_body.
      if (accept_kw("IF")) continue;
      if (!end_of_line("ELSE (the ELSE part starts on the next line)")) skip_line();
      s->has_else = true;
      // ELSE is no longer allowed here, so block() reports a second one.
      if (!block(s->else_body, "IF", open_line, false)) return s;
    }
    close_block("IF", open_line);
    return s;
  }
}

std::unique_ptr<Stmt> Parser::while_statement(std::unique_ptr<Stmt> s) {
  s->kind = StmtKind::While;
  ExprPtr cond = expression();
  if (!cond) skip_line();
  else {
    accept_kw("DO");
    if (!end_of_line("the WHILE condition")) skip_line();
  }
  Block body;
  // end_line is set only when block() stopped at an END; otherwise there is nothing for
  // close_block() to consume.
  if (block(body, "WHILE", s->loc.line, false)) s->end_line = close_block("WHILE", s->loc.line);
  s->branches.emplace_back(std::move(cond), std::move(body));
  return s;
}

bool Parser::selection(Stmt& s, bool order_allowed) {
  if (!expect_name(&s.name, &s.name_loc, "a file name")) return false;
  if (accept_kw("WHERE")) {
    s.where = expression();
    if (!s.where) return false;
  }
  if (at_kw("ORDER")) {
    // ORDER is looked for even where it is not allowed, to give this message and not one about the
    // end of the line.
    if (!order_allowed) {
      diag_.error(cur().loc, "SELECT FIRST takes no ORDER BY: it makes one record current");
      return false;
    }
    advance();
    if (!expect_kw("BY", "after ORDER")) return false;
    do {
      skip_newlines();
      SortItem item;
      // Sort keys are plain references, not expressions, and ascending unless DESC follows.
      item.key = reference();
      if (!item.key) return false;
      if (accept_kw("DESC")) item.descending = true;
      else accept_kw("ASC");
      s.order.push_back(std::move(item));
    } while (accept_punct(","));
  }
  return true;
}

std::unique_ptr<Stmt> Parser::for_each(std::unique_ptr<Stmt> s) {
  s->kind = StmtKind::ForEach;
  if (!expect_kw("EACH", "after FOR (FOR EACH file)") || !selection(*s, true) ||
      !end_of_line("FOR EACH (WHERE and ORDER BY may follow the file)"))
    skip_line();
  if (block(s->body, "FOR EACH", s->loc.line, false)) s->end_line = close_block("FOR EACH", s->loc.line);
  return s;
}

bool Parser::select(Stmt& s) {
  // FIRST is consumed here, and the kind it sets tells selection() whether ORDER BY may follow.
  s.kind = accept_kw("FIRST") ? StmtKind::SelectFirst : StmtKind::Select;
  return selection(s, s.kind == StmtKind::Select) && end_of_line("SELECT");
}

}  // namespace parse_detail
