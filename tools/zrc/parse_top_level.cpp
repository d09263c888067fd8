// parse_top_level: the top level of a report: FILE, VAR and TOTAL declarations, blocks
// (procedures, headings and footings) and the statements of their bodies,
// up to END.
#include "parser_state.h"

namespace parse_detail {

// Adds one top-level item to the Program: the first word sends declarations and blocks to their
// own methods, and other lines go through statement() into main. FILE and TOTAL are built in a
// local and stored only when the whole line is good, while a block is kept even if its END is
// missing. Bodies are shared work with IF, WHILE and FOR EACH: block() collects statements and
// stops with END unread, and close_block() then consumes it, so it may be called only after
// block() returned true and with END as the current token.
void Parser::top_level(Program& p) {
  if (at_kw("FILE")) return file_decl(p);
  if (at_kw("VAR")) return var_decl(p);
  if (at_kw("TOTAL")) return total_decl(p);
  if (at_block_start()) return block_decl(p);
  // Handled before statement(), which would take the word for the start of an assignment.
  if (at_kw("END") || at_kw("ELSE")) {
    diag_.error(cur().loc, "`" + cur().text + "' without an open block to close");
    return skip_line();
  }
  auto s = statement();
  if (s) p.main.push_back(std::move(s));
}

// Looks ahead without consuming anything. The second word is required so that page or heading can
// still name a variable, as in page = 1.
bool Parser::at_block_start() {
  if (at_kw("PROCEDURE")) return true;
  if ((at_kw("REPORT") || at_kw("PAGE")) && ahead(1).kind == Tok::Name &&
      (same_word(ahead(1).text, "HEADING") || same_word(ahead(1).text, "FOOTING")))
    return true;
  return (at_kw("HEADING") || at_kw("FOOTING")) && ahead(1).kind == Tok::Name && same_word(ahead(1).text, "OF");
}

bool Parser::at_top_level_word() {
  for (const char* w : kTopLevelWords)
    if (at_kw(w)) return true;
  return at_block_start();
}

void Parser::file_decl(Program& p) {
  FileDecl f;
  advance();
  if (!expect_name(&f.name, &f.loc, "the report's name for the file after FILE")) return skip_line();
  if (cur().kind == Tok::String) {
    f.path = cur().text;
    f.path_loc = cur().loc;
    f.has_path = true;
    advance();
  }
  // FOR UPDATE and FIELDS may come in either order, but a path only directly after the name.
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

int Parser::type_code(const std::string& w) {
  static const struct { const char* name; int code; } kTypes[] = {
      {"INTEGER", 2}, {"LONG", 9}, {"REAL", 3}, {"MONEY", 5}, {"DATE", 4},
      {"TIME", 8},    {"BOOLEAN", 6}, {"STRING", 7}, {"CHAR", 7}};
  for (const auto& t : kTypes)
    if (same_word(w, t.name)) return t.code;
  // No type has the code 0, so var_decl() can use it to mean an unknown word.
  return 0;
}

void Parser::var_decl(Program& p) {
  advance();
  do {
    skip_newlines();
    VarDecl v;
    if (!expect_name(&v.name, &v.loc, "a variable name")) return skip_line();
    // A type belongs to its own name alone: VAR a, b REAL makes b a REAL and leaves a with
    // VarDecl's default.
    if (cur().kind == Tok::Name) {
      int code = type_code(cur().text);
      if (code == 0)
        return (void)(expected("a type (INTEGER LONG REAL MONEY DATE TIME BOOLEAN STRING), `,' or the end of the line"),
                      skip_line());
      v.type = code;
      advance();
    }
    // Stored name by name, so the names before a faulty one stay declared.
    p.vars.push_back(v);
  } while (accept_punct(","));
  if (!end_of_line("the VAR declaration")) skip_line();
}

void Parser::total_decl(Program& p) {
  TotalDecl t;
  advance();
  if (!expect_name(&t.name, &t.loc, "the total's name after TOTAL")) return skip_line();
  if (!expect_punct("=", "after the total's name (TOTAL name = SUM(x))")) return skip_line();
  t.running = accept_kw("RUNNING");
  if (!expect_kw("SUM", t.running ? "after RUNNING" : "or `RUNNING SUM' after `='")) return skip_line();
  if (!expect_punct("(", "after SUM")) return skip_line();
  ++nest_;
  // A total takes a plain reference: SUM(x * 2) fails at the *, where the closing bracket is
  // expected.
  t.target = reference();
  if (!t.target) return skip_line();
  --nest_;
  if (!expect_punct(")", "after what the total sums")) return skip_line();
  if (!end_of_line("the TOTAL declaration")) return skip_line();
  p.totals.push_back(std::move(t));
}

// A plain reference: [file.]name or [file.]name[subscript].
ExprPtr Parser::reference() {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Name;
  // Any name will do here, without the reserved-word test of primary().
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

// Relies on at_block_start() having matched the leading words: the second word of PAGE HEADING or
// HEADING OF is stepped over untested.
void Parser::block_decl(Program& p) {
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
  // The body is read even when the header line ends badly, so that its END finds its block.
  if (!end_of_line(what)) skip_line();
  const int open_line = b.loc.line;
  if (block(b.body, what, open_line, false)) b.end_line = close_block(what, open_line);
  p.blocks.push_back(std::move(b));
}

// Statements up to END (or ELSE when else_allowed). True when it stopped at
// END or ELSE, false when the block was never closed (already reported).
bool Parser::block(Block& body, const std::string& what, int open_line, bool else_allowed) {
  for (;;) {
    skip_newlines();
    if (cur().kind == Tok::End) {
      diag_.error(cur().loc, "expected END to close the " + what + " of line " + std::to_string(open_line) +
                                 ", found the end of the file");
      return false;
    }
    // END and ELSE stay unread for the caller: close_block() consumes the one, if_statement() the
    // other.
    if (at_kw("END")) return true;
    if (at_kw("ELSE")) {
      if (else_allowed) return true;
      diag_.error(cur().loc, "ELSE without an IF in this " + what + " (line " + std::to_string(open_line) + ")");
      // Only the stray ELSE line is dropped; the statements after it join the same body.
      skip_line();
      continue;
    }
    // A declaration here means that an END is missing. The word stays unread, so each enclosing
    // block() stops at it in turn and top_level() can then parse it as usual.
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
int Parser::close_block(const std::string& what, int open_line) {
  // Taken before advance(), because the line of END is what callers store as end_line.
  const int line = cur().loc.line;
  advance();  // END
  if (cur().kind == Tok::Name) {
    // Gives FOR for FOR EACH, and the whole word for IF, where find() returns npos.
    const std::string first = what.substr(0, what.find(' '));
    if (same_word(cur().text, first.c_str()) ||
        (first == "FOR" && same_word(cur().text, "EACH")) ||
        ((first == "REPORT" || first == "PAGE") && (same_word(cur().text, "HEADING") || same_word(cur().text, "FOOTING")))) {
      advance();
      // This second word is not compared, so END PROCEDURE may also carry the procedure's name.
      if (cur().kind == Tok::Name) advance();  // END PAGE HEADING, END FOR EACH
    } else {
      // END is already consumed, so the block counts as closed despite the wrong word: END WHILE
      // inside an IF ends the IF.
      diag_.error(cur().loc, "this END closes the " + what + " of line " + std::to_string(open_line) + ", not " +
                                 describe(cur()));
      skip_line();
      return line;
    }
  }
  if (!end_of_line("END")) skip_line();
  return line;
}

}  // namespace parse_detail
