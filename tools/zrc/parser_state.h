// parser_state: the report parser's state and its token helpers, shared by
// the sources that parse the top level, the statements and the expressions.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ast.h"
#include "diagnostics.h"
#include "lexer.h"
#include "opcodes.h"

namespace parse_detail {

// Whether a equals the upper-case keyword kw, without regard to case.
bool same_word(const std::string& a, const char* kw);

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

// One parse of a token list into a Program. Errors go to diag; after one,
// the statement is dropped and parsing goes on at the next line.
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
  // ---- tokens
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

  // ---- the top level and blocks (parse_top_level.cpp)
  void top_level(Program& p);
  bool at_block_start();
  bool at_top_level_word();
  void file_decl(Program& p);
  static int type_code(const std::string& w);
  void var_decl(Program& p);
  void total_decl(Program& p);
  ExprPtr reference();
  void block_decl(Program& p);
  bool block(Block& body, const std::string& what, int open_line, bool else_allowed);
  int close_block(const std::string& what, int open_line);

  // ---- statements (parse_statements.cpp)
  std::unique_ptr<Stmt> statement();
  bool data_statement(Stmt& s, bool* ok);
  bool assignment(Stmt& s);
  bool print(Stmt& s);
  bool print_item(PrintItem& item);
  bool skip(Stmt& s);
  bool set(Stmt& s);
  std::unique_ptr<Stmt> if_statement(std::unique_ptr<Stmt> s);
  std::unique_ptr<Stmt> while_statement(std::unique_ptr<Stmt> s);
  bool selection(Stmt& s, bool order_allowed);
  std::unique_ptr<Stmt> for_each(std::unique_ptr<Stmt> s);
  bool select(Stmt& s);

  // ---- expressions (parse_expressions.cpp)
  ExprPtr binary(int op, SourceLoc loc, ExprPtr l, ExprPtr r);
  ExprPtr expression();
  ExprPtr or_expr();
  ExprPtr and_expr();
  ExprPtr not_expr();
  ExprPtr comparison();
  ExprPtr additive();
  ExprPtr multiplicative();
  ExprPtr unary();
  ExprPtr power();
  ExprPtr primary();
  ExprPtr builtin(const BuiltinInfo& b);

  const std::vector<Token>& t_;
  Diagnostics& diag_;
  size_t pos_ = 0;
  int nest_ = 0;   // open parentheses and brackets: line ends inside do not count
  int depth_ = 0;  // expression nesting, bounded so no source exhausts the stack
  int block_depth_ = 0;
};

}  // namespace parse_detail
