// parser: a recursive-descent parser over the line-based report language.
// Statements end at the end of their line; a line that ends with a comma, or
// an open parenthesis, goes on at the next one.
#include "parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "opcodes.h"

namespace {

bool same_word(const std::string& a, const char* kw) {
  const size_t n = std::strlen(kw);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != kw[i]) return false;
  return true;
}

// Words that never name a value inside an expression.
const char* const kReservedInExpressions[] = {"AND", "OR", "NOT", "MOD", "DIV", "USING", "THEN", "DO",
                                               "WHERE", "ORDER", "BY", "ASC", "DESC", "END", "ELSE"};

struct BuiltinInfo {
  const char* name;
  Code code;
  int args;       // number of value arguments
  bool file_arg;  // the argument is a FILE name
};

constexpr BuiltinInfo kBuiltins[] = {
    {"DATE", Code::MakeDate, 3, false}, {"YEAR", Code::Year, 1, false},   {"MONTH", Code::Month, 1, false},
    {"DAY", Code::Day, 1, false},       {"TIME", Code::MakeTime, 3, false}, {"HOUR", Code::Hour, 1, false},
    {"MINUTE", Code::Minute, 1, false}, {"SECOND", Code::Second, 1, false}, {"ROUND", Code::Round, 1, false},
    {"EOF", Code::Eof, 1, true},        {"FULL", Code::FileFull, 1, true},  {"ERROR", Code::Error, 1, true},
};

constexpr int kMaxHeight = 200;  // expression trees and nested blocks stay this shallow
constexpr int kMaxBlockDepth = 100;

const char* const kTopLevelWords[] = {"FILE", "VAR", "TOTAL", "PROCEDURE"};

class Parser {
 public:
  Parser(const std::vector<Token>& t, Diagnostics& d) : t_(t), diag_(d) {}

  Program run() {
    Program p;
    while (cur().kind != Tok::End) {
      if (cur().kind == Tok::Newline) {
        ++pos_;
        continue;
      }
      top_level(p);
    }
    p.last_line = cur().loc.line;
    return p;
  }

 private:
  // ---- tokens -----------------------------------------------------------------
  const Token& cur() {
    while (nest_ > 0 && t_[pos_].kind == Tok::Newline) ++pos_;
    return t_[pos_];
  }
  const Token& ahead(int n) {
    size_t p = pos_;
    for (int i = 0; i < n && t_[p].kind != Tok::End; ++i) ++p;
    return t_[p];
  }
  void advance() {
    cur();
    if (t_[pos_].kind != Tok::End) ++pos_;
  }
  bool at_kw(const char* kw) { return cur().kind == Tok::Name && same_word(cur().text, kw); }
  bool accept_kw(const char* kw) {
    if (!at_kw(kw)) return false;
    advance();
    return true;
  }
  bool at_punct(const char* p) { return cur().kind == Tok::Punct && cur().text == p; }
  bool accept_punct(const char* p) {
    if (!at_punct(p)) return false;
    advance();
    return true;
  }
  void skip_newlines() {
    while (t_[pos_].kind == Tok::Newline) ++pos_;
  }

  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Tok::Newline: return "the end of the line";
      case Tok::End: return "the end of the file";
      case Tok::Number: return "the number " + t.text;
      case Tok::String: return "a string";
      default: return "`" + t.text + "'";
    }
  }
  // Reports "expected WHAT, found ..." at the current token; false.
  bool expected(const std::string& what) {
    diag_.error(cur().loc, "expected " + what + ", found " + describe(cur()));
    return false;
  }
  bool expect_kw(const char* kw, const std::string& context) {
    if (accept_kw(kw)) return true;
    return expected("`" + std::string(kw) + "' " + context);
  }
  bool expect_punct(const char* p, const std::string& context) {
    if (accept_punct(p)) return true;
    return expected("`" + std::string(p) + "' " + context);
  }
  bool expect_name(std::string* name, SourceLoc* loc, const std::string& what) {
    if (cur().kind != Tok::Name || cur().text[0] == '$') return expected(what);
    *name = cur().text;
    *loc = cur().loc;
    advance();
    return true;
  }
  // The statement must end here.
  bool end_of_line(const std::string& after) {
    if (cur().kind == Tok::Newline || cur().kind == Tok::End) {
      advance();
      return true;
    }
    return expected("the end of the line after " + after);
  }
  void skip_line() {
    nest_ = 0;
    while (t_[pos_].kind != Tok::Newline && t_[pos_].kind != Tok::End) ++pos_;
    if (t_[pos_].kind == Tok::Newline) ++pos_;
  }

  // ---- top level --------------------------------------------------------------
  void top_level(Program& p) {
    if (at_kw("FILE")) return file_decl(p);
    if (at_kw("VAR")) return var_decl(p);
    if (at_kw("TOTAL")) return total_decl(p);
    if (at_block_start()) return block_decl(p);
    if (at_kw("END") || at_kw("ELSE")) {
      diag_.error(cur().loc, "`" + cur().text + "' without an open block to close");
      return skip_line();
    }
    auto s = statement();
    if (s) p.main.push_back(std::move(s));
  }

  bool at_block_start() {
    if (at_kw("PROCEDURE")) return true;
    if ((at_kw("REPORT") || at_kw("PAGE")) && ahead(1).kind == Tok::Name &&
        (same_word(ahead(1).text, "HEADING") || same_word(ahead(1).text, "FOOTING")))
      return true;
    return (at_kw("HEADING") || at_kw("FOOTING")) && ahead(1).kind == Tok::Name && same_word(ahead(1).text, "OF");
  }

  bool at_top_level_word() {
    for (const char* w : kTopLevelWords)
      if (at_kw(w)) return true;
    return at_block_start();
  }

  void file_decl(Program& p) {
    FileDecl f;
    advance();
    if (!expect_name(&f.name, &f.loc, "the report's name for the file after FILE")) return skip_line();
    if (cur().kind == Tok::String) {
      f.path = cur().text;
      f.path_loc = cur().loc;
      f.has_path = true;
      advance();
    }
    for (;;) {
      if (accept_kw("FOR")) {
        if (!expect_kw("UPDATE", "after FOR (a file is read, or opened FOR UPDATE)")) return skip_line();
        f.update = true;
      } else if (accept_kw("FIELDS")) {
        f.all_fields = false;
        do {
          skip_newlines();
          FieldName n;
          if (!expect_name(&n.name, &n.loc, "a field name")) return skip_line();
          f.fields.push_back(n);
        } while (accept_punct(","));
      } else {
        break;
      }
    }
    if (!end_of_line("the FILE declaration (a path in quotes, FOR UPDATE or FIELDS may follow the name)"))
      return skip_line();
    p.files.push_back(std::move(f));
  }

  static int type_code(const std::string& w) {
    static const struct { const char* name; int code; } kTypes[] = {
        {"INTEGER", 2}, {"LONG", 9}, {"REAL", 3}, {"MONEY", 5}, {"DATE", 4},
        {"TIME", 8},    {"BOOLEAN", 6}, {"STRING", 7}, {"CHAR", 7}};
    for (const auto& t : kTypes)
      if (same_word(w, t.name)) return t.code;
    return 0;
  }

  void var_decl(Program& p) {
    advance();
    do {
      skip_newlines();
      VarDecl v;
      if (!expect_name(&v.name, &v.loc, "a variable name")) return skip_line();
      if (cur().kind == Tok::Name) {
        int code = type_code(cur().text);
        if (code == 0)
          return (void)(expected("a type (INTEGER LONG REAL MONEY DATE TIME BOOLEAN STRING), `,' or the end of the line"),
                        skip_line());
        v.type = code;
        advance();
      }
      p.vars.push_back(v);
    } while (accept_punct(","));
    if (!end_of_line("the VAR declaration")) skip_line();
  }

  void total_decl(Program& p) {
    TotalDecl t;
    advance();
    if (!expect_name(&t.name, &t.loc, "the total's name after TOTAL")) return skip_line();
    if (!expect_punct("=", "after the total's name (TOTAL name = SUM(x))")) return skip_line();
    t.running = accept_kw("RUNNING");
    if (!expect_kw("SUM", t.running ? "after RUNNING" : "or `RUNNING SUM' after `='")) return skip_line();
    if (!expect_punct("(", "after SUM")) return skip_line();
    ++nest_;
    t.target = reference();
    if (!t.target) return skip_line();
    --nest_;
    if (!expect_punct(")", "after what the total sums")) return skip_line();
    if (!end_of_line("the TOTAL declaration")) return skip_line();
    p.totals.push_back(std::move(t));
  }

  // A plain reference: [file.]name or [file.]name[subscript].
  ExprPtr reference() {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Name;
    if (cur().kind != Tok::Name) return expected("a field or variable name"), nullptr;
    e->name = cur().text;
    e->loc = cur().loc;
    advance();
    if (accept_punct(".")) {
      e->qualifier = e->name;
      if (!expect_name(&e->name, &e->loc, "a field name after `" + e->qualifier + ".'")) return nullptr;
    }
    if (accept_punct("[")) {
      ++nest_;
      auto sub = expression();
      --nest_;
      if (!sub || !expect_punct("]", "after the subscript")) return nullptr;
      e->kind = ExprKind::Element;
      e->args.push_back(std::move(sub));
    }
    return e;
  }

  void block_decl(Program& p) {
    BlockDecl b;
    b.loc = cur().loc;
    std::string what;
    if (accept_kw("PROCEDURE")) {
      b.kind = BlockKind::Procedure;
      what = "PROCEDURE";
      if (!expect_name(&b.name, &b.name_loc, "the procedure's name after PROCEDURE")) return skip_line();
    } else if (at_kw("REPORT") || at_kw("PAGE")) {
      const bool report = at_kw("REPORT");
      advance();
      const bool heading = at_kw("HEADING");
      advance();
      b.kind = report ? (heading ? BlockKind::ReportHeading : BlockKind::ReportFooting)
                      : (heading ? BlockKind::PageHeading : BlockKind::PageFooting);
      what = std::string(report ? "REPORT " : "PAGE ") + (heading ? "HEADING" : "FOOTING");
    } else {
      const bool heading = at_kw("HEADING");
      advance();
      advance();  // OF
      b.kind = heading ? BlockKind::GroupHeading : BlockKind::GroupFooting;
      what = heading ? "HEADING OF" : "FOOTING OF";
      do {
        skip_newlines();
        auto r = reference();
        if (!r) return skip_line();
        b.watch.push_back(std::move(r));
      } while (accept_punct(","));
    }
    if (!end_of_line(what)) skip_line();
    const int open_line = b.loc.line;
    if (block(b.body, what, open_line, false)) b.end_line = close_block(what, open_line);
    p.blocks.push_back(std::move(b));
  }

  // Statements up to END (or ELSE when else_allowed). True when it stopped at
  // END or ELSE, false when the block was never closed (already reported).
  bool block(Block& body, const std::string& what, int open_line, bool else_allowed) {
    for (;;) {
      skip_newlines();
      if (cur().kind == Tok::End) {
        diag_.error(cur().loc, "expected END to close the " + what + " of line " + std::to_string(open_line) +
                                   ", found the end of the file");
        return false;
      }
      if (at_kw("END")) return true;
      if (at_kw("ELSE")) {
        if (else_allowed) return true;
        diag_.error(cur().loc, "ELSE without an IF in this " + what + " (line " + std::to_string(open_line) + ")");
        skip_line();
        continue;
      }
      if (at_top_level_word()) {
        diag_.error(cur().loc, "expected END to close the " + what + " of line " + std::to_string(open_line) +
                                   " before " + describe(cur()) + ", which stands at the top level");
        return false;
      }
      auto s = statement();
      if (s) body.push_back(std::move(s));
    }
  }

  // END [word]: the word, when given, must name what is closed.
  int close_block(const std::string& what, int open_line) {
    const int line = cur().loc.line;
    advance();  // END
    if (cur().kind == Tok::Name) {
      const std::string first = what.substr(0, what.find(' '));
      if (same_word(cur().text, first.c_str()) ||
          (first == "FOR" && same_word(cur().text, "EACH")) ||
          ((first == "REPORT" || first == "PAGE") && (same_word(cur().text, "HEADING") || same_word(cur().text, "FOOTING")))) {
        advance();
        if (cur().kind == Tok::Name) advance();  // END PAGE HEADING, END FOR EACH
      } else {
        diag_.error(cur().loc, "this END closes the " + what + " of line " + std::to_string(open_line) + ", not " +
                                   describe(cur()));
        skip_line();
        return line;
      }
    }
    if (!end_of_line("END")) skip_line();
    return line;
  }

  // ---- statements ---------------------------------------------------------------
  std::unique_ptr<Stmt> statement() {
    auto s = std::make_unique<Stmt>();
    s->loc = cur().loc;
    bool ok = false;
    if ((at_kw("IF") || at_kw("WHILE") || at_kw("FOR")) && block_depth_ >= kMaxBlockDepth) {
      diag_.error(cur().loc, "blocks nest too deeply here; move the inner ones into a PROCEDURE");
      skip_line();
      return nullptr;
    }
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
      accept_kw("LET");
      ok = assignment(*s);
    }
    if (!ok) {
      skip_line();
      return nullptr;
    }
    return s;
  }

  bool data_statement(Stmt& s, bool* ok) {
    static const struct { const char* word; StmtKind kind; } kData[] = {
        {"OPEN", StmtKind::Open}, {"READ", StmtKind::Read}, {"INSERT", StmtKind::Insert},
        {"UPDATE", StmtKind::Update}, {"DELETE", StmtKind::Delete}};
    for (const auto& d : kData) {
      if (!at_kw(d.word) || ahead(1).kind != Tok::Name) continue;
      advance();
      s.kind = d.kind;
      *ok = expect_name(&s.name, &s.name_loc, std::string("a file name after ") + d.word) && end_of_line(d.word);
      return true;
    }
    return false;
  }

  bool assignment(Stmt& s) {
    s.kind = StmtKind::Assign;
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

  bool print(Stmt& s) {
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
      if (accept_punct(",")) {
        skip_newlines();
        continue;
      }
      if (accept_punct(";")) s.newline = false;
      break;
    }
    return end_of_line(s.newline ? "the PRINT items (separate them with `,')" : "`;'");
  }

  bool print_item(PrintItem& item) {
    item.loc = cur().loc;
    if (at_kw("TAB") && ahead(1).kind == Tok::Punct && ahead(1).text == "(") {
      advance();
      advance();
      ++nest_;
      item.kind = accept_punct("+") ? PrintItem::TabRelative : PrintItem::Tab;
      item.value = expression();
      --nest_;
      return item.value && expect_punct(")", "after the TAB column");
    }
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

  bool skip(Stmt& s) {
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

  bool set(Stmt& s) {
    s.kind = StmtKind::Set;
    if (cur().kind != Tok::Name || (s.setting = setting_code(cur().text)) == 0)
      return expected("a setting after SET (PAGELENGTH PAGEWIDTH FIRSTLINE LASTLINE MAXPAGES SKIPPAGES TRACE NOOUTPUT)");
    s.name = cur().text;
    advance();
    accept_punct("=");
    s.value = expression();
    return s.value && end_of_line("SET");
  }

  std::unique_ptr<Stmt> if_statement(std::unique_ptr<Stmt> s) {
    s->kind = StmtKind::If;
    const int open_line = s->loc.line;
    for (;;) {
      ExprPtr cond = expression();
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
        if (accept_kw("IF")) continue;
        if (!end_of_line("ELSE (the ELSE part starts on the next line)")) skip_line();
        s->has_else = true;
        if (!block(s->else_body, "IF", open_line, false)) return s;
      }
      close_block("IF", open_line);
      return s;
    }
  }

  std::unique_ptr<Stmt> while_statement(std::unique_ptr<Stmt> s) {
    s->kind = StmtKind::While;
    ExprPtr cond = expression();
    if (!cond) skip_line();
    else {
      accept_kw("DO");
      if (!end_of_line("the WHILE condition")) skip_line();
    }
    Block body;
    if (block(body, "WHILE", s->loc.line, false)) s->end_line = close_block("WHILE", s->loc.line);
    s->branches.emplace_back(std::move(cond), std::move(body));
    return s;
  }

  bool selection(Stmt& s, bool order_allowed) {
    if (!expect_name(&s.name, &s.name_loc, "a file name")) return false;
    if (accept_kw("WHERE")) {
      s.where = expression();
      if (!s.where) return false;
    }
    if (at_kw("ORDER")) {
      if (!order_allowed) {
        diag_.error(cur().loc, "SELECT FIRST takes no ORDER BY: it makes one record current");
        return false;
      }
      advance();
      if (!expect_kw("BY", "after ORDER")) return false;
      do {
        skip_newlines();
        SortItem item;
        item.key = reference();
        if (!item.key) return false;
        if (accept_kw("DESC")) item.descending = true;
        else accept_kw("ASC");
        s.order.push_back(std::move(item));
      } while (accept_punct(","));
    }
    return true;
  }

  std::unique_ptr<Stmt> for_each(std::unique_ptr<Stmt> s) {
    s->kind = StmtKind::ForEach;
    if (!expect_kw("EACH", "after FOR (FOR EACH file)") || !selection(*s, true) ||
        !end_of_line("FOR EACH (WHERE and ORDER BY may follow the file)"))
      skip_line();
    if (block(s->body, "FOR EACH", s->loc.line, false)) s->end_line = close_block("FOR EACH", s->loc.line);
    return s;
  }

  bool select(Stmt& s) {
    s.kind = accept_kw("FIRST") ? StmtKind::SelectFirst : StmtKind::Select;
    return selection(s, s.kind == StmtKind::Select) && end_of_line("SELECT");
  }

  // ---- expressions -------------------------------------------------------------
  ExprPtr binary(int op, SourceLoc loc, ExprPtr l, ExprPtr r) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Binary;
    e->op = op;
    e->loc = loc;
    e->height = 1 + std::max(l->height, r->height);
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    if (e->height > kMaxHeight) {
      diag_.error(loc, "this expression is too long; split it with a variable");
      return nullptr;
    }
    return e;
  }

  ExprPtr expression() {
    if (++depth_ > 200) {
      diag_.error(cur().loc, "this expression nests too deeply");
      --depth_;
      return nullptr;
    }
    ExprPtr e = or_expr();
    --depth_;
    return e;
  }

  ExprPtr or_expr() {
    ExprPtr l = and_expr();
    while (l && at_kw("OR")) {
      SourceLoc loc = cur().loc;
      advance();
      ExprPtr r = and_expr();
      if (!r) return nullptr;
      l = binary(static_cast<int>(Code::Or), loc, std::move(l), std::move(r));
    }
    return l;
  }

  ExprPtr and_expr() {
    ExprPtr l = not_expr();
    while (l && at_kw("AND")) {
      SourceLoc loc = cur().loc;
      advance();
      ExprPtr r = not_expr();
      if (!r) return nullptr;
      l = binary(static_cast<int>(Code::And), loc, std::move(l), std::move(r));
    }
    return l;
  }

  ExprPtr not_expr() {
    if (at_kw("NOT")) {
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Unary;
      e->op = static_cast<int>(Code::Not);
      e->loc = cur().loc;
      advance();
      if (++depth_ > 200) return diag_.error(e->loc, "this expression nests too deeply"), nullptr;
      ExprPtr a = not_expr();
      --depth_;
      if (!a) return nullptr;
      e->height = a->height + 1;
      e->args.push_back(std::move(a));
      return e;
    }
    return comparison();
  }

  ExprPtr comparison() {
    ExprPtr l = additive();
    if (!l || cur().kind != Tok::Punct) return l;
    static const struct { const char* p; Code c; } kOps[] = {
        {"=", Code::Equal}, {"==", Code::Equal}, {"<>", Code::NotEqual}, {"!=", Code::NotEqual},
        {"<", Code::Less},  {"<=", Code::LessEqual}, {">", Code::Greater}, {">=", Code::GreaterEqual}};
    for (const auto& o : kOps)
      if (cur().text == o.p) {
        SourceLoc loc = cur().loc;
        advance();
        ExprPtr r = additive();
        if (!r) return nullptr;
        return binary(static_cast<int>(o.c), loc, std::move(l), std::move(r));
      }
    return l;
  }

  ExprPtr additive() {
    ExprPtr l = multiplicative();
    while (l && (at_punct("+") || at_punct("-"))) {
      const Code c = cur().text == "+" ? Code::Add : Code::Subtract;
      SourceLoc loc = cur().loc;
      advance();
      ExprPtr r = multiplicative();
      if (!r) return nullptr;
      l = binary(static_cast<int>(c), loc, std::move(l), std::move(r));
    }
    return l;
  }

  ExprPtr multiplicative() {
    ExprPtr l = unary();
    for (;;) {
      if (!l) return nullptr;
      Code c;
      if (at_punct("*")) c = Code::Multiply;
      else if (at_punct("/")) c = Code::Divide;
      else if (at_punct("%") || at_kw("MOD")) c = Code::Remainder;
      else if (at_kw("DIV")) c = Code::IntDivide;
      else return l;
      SourceLoc loc = cur().loc;
      advance();
      ExprPtr r = unary();
      if (!r) return nullptr;
      l = binary(static_cast<int>(c), loc, std::move(l), std::move(r));
    }
  }

  ExprPtr unary() {
    if (at_punct("-") || at_punct("+")) {
      const bool minus = at_punct("-");
      SourceLoc loc = cur().loc;
      advance();
      if (++depth_ > 200) return diag_.error(loc, "this expression nests too deeply"), nullptr;
      ExprPtr a = unary();
      --depth_;
      if (!a || !minus) return a;
      if (a->kind == ExprKind::Number) {  // a negative number is one constant
        a->number = -a->number;
        a->loc = loc;
        return a;
      }
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Unary;
      e->op = static_cast<int>(Code::Negate);
      e->loc = loc;
      e->height = a->height + 1;
      e->args.push_back(std::move(a));
      return e;
    }
    return power();
  }

  ExprPtr power() {
    ExprPtr base = primary();
    if (base && (at_punct("^") || at_punct("**"))) {
      SourceLoc loc = cur().loc;
      advance();
      if (++depth_ > 200) return diag_.error(loc, "this expression nests too deeply"), nullptr;
      ExprPtr exp = unary();  // right to left: 2 ^ 3 ^ 2 is 2 ^ 9
      --depth_;
      if (!exp) return nullptr;
      return binary(static_cast<int>(Code::Power), loc, std::move(base), std::move(exp));
    }
    return base;
  }

  ExprPtr primary() {
    const Token& t = cur();
    auto e = std::make_unique<Expr>();
    e->loc = t.loc;
    if (t.kind == Tok::Number) {
      e->kind = ExprKind::Number;
      e->number = t.number;
      advance();
      return e;
    }
    if (t.kind == Tok::String) {
      e->kind = ExprKind::String;
      e->text = t.text;
      advance();
      return e;
    }
    if (at_punct("(")) {
      advance();
      ++nest_;
      ExprPtr inner = expression();
      --nest_;
      if (!inner || !expect_punct(")", "to close the `('")) return nullptr;
      return inner;
    }
    if (t.kind != Tok::Name) return expected("a value"), nullptr;
    for (const char* w : kReservedInExpressions)
      if (same_word(t.text, w)) return expected("a value"), nullptr;
    if (same_word(t.text, "TRUE") || same_word(t.text, "FALSE")) {
      e->kind = ExprKind::Boolean;
      e->number = same_word(t.text, "TRUE") ? 1 : 0;
      advance();
      return e;
    }
    if (ahead(1).kind == Tok::Punct && ahead(1).text == "(") {
      for (const BuiltinInfo& b : kBuiltins)
        if (same_word(t.text, b.name)) return builtin(b);
      diag_.error(t.loc, "`" + t.text + "' is not a function; the functions are DATE TIME YEAR MONTH DAY HOUR "
                                        "MINUTE SECOND ROUND EOF FULL ERROR");
      return nullptr;
    }
    e->kind = ExprKind::Name;
    e->name = t.text;
    advance();
    if (accept_punct(".")) {
      e->qualifier = e->name;
      if (!expect_name(&e->name, &e->loc, "a field name after `" + e->qualifier + ".'")) return nullptr;
    }
    if (!accept_punct("[")) return e;
    ++nest_;
    ExprPtr sub = expression();
    --nest_;
    if (!sub || !expect_punct("]", "after the subscript")) return nullptr;
    e->height = sub->height + 1;
    e->args.push_back(std::move(sub));
    if (!at_punct(".")) {
      e->kind = ExprKind::Element;
      return e;
    }
    // file[key].field: a keyed lookup.
    advance();
    if (!e->qualifier.empty()) {
      diag_.error(e->loc, "a keyed lookup is written file[key].field");
      return nullptr;
    }
    e->kind = ExprKind::Lookup;
    if (!expect_name(&e->field, &e->field_loc, "the field to fetch after `" + e->name + "[...].'")) return nullptr;
    if (accept_punct("[")) {
      ++nest_;
      ExprPtr fsub = expression();
      --nest_;
      if (!fsub || !expect_punct("]", "after the subscript")) return nullptr;
      e->field_subscript = true;
      e->height = std::max(e->height, fsub->height + 1);
      e->args.push_back(std::move(fsub));
    }
    return e;
  }

  ExprPtr builtin(const BuiltinInfo& b) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Builtin;
    e->op = static_cast<int>(b.code);
    e->loc = cur().loc;
    e->text = b.name;
    advance();
    advance();  // (
    ++nest_;
    if (b.file_arg) {
      if (!expect_name(&e->name, &e->field_loc, std::string("a file name in ") + b.name + "(...)")) return nullptr;
    } else {
      for (int i = 0; i < b.args; ++i) {
        if (i > 0 && !expect_punct(",", std::string("between the ") + std::to_string(b.args) + " values of " + b.name))
          return nullptr;
        ExprPtr a = expression();
        if (!a) return nullptr;
        e->height = std::max(e->height, a->height + 1);
        e->args.push_back(std::move(a));
      }
    }
    --nest_;
    if (!expect_punct(")", std::string("after ") + (b.args == 3 ? "the three values of " : "the value of ") + b.name))
      return nullptr;
    return e;
  }

  const std::vector<Token>& t_;
  Diagnostics& diag_;
  size_t pos_ = 0;
  int nest_ = 0;   // open parentheses and brackets: line ends inside do not count
  int depth_ = 0;  // expression nesting, bounded so no source exhausts the stack
  int block_depth_ = 0;
};

}  // namespace

int setting_code(const std::string& name) {
  static const struct { const char* name; int code; } kNames[] = {
      {"PAGELENGTH", 1}, {"PAGEWIDTH", 2}, {"MAXPAGES", 4}, {"SKIPPAGES", 5},
      {"FIRSTLINE", 6},  {"LASTLINE", 7},  {"TRACE", 8},    {"NOOUTPUT", 9}};
  for (const auto& n : kNames)
    if (same_word(name, n.name)) return n.code;
  return 0;
}

Program parse_report(const std::vector<Token>& tokens, Diagnostics& diag) { return Parser(tokens, diag).run(); }
