// parse_expressions: infix expressions by precedence (OR, AND, NOT, comparisons, + -,
// * / % DIV, negation, power) down to names, lookups, builtins and literals.
// Every tree stays shallow enough for the code generator and the value stack.
#include "parser_state.h"

namespace parse_detail {

// Parses an expression by recursive descent: control enters at expression(), runs from or_expr()
// down to primary(), and comes back to expression() for what stands in brackets, a subscript or an
// argument list. Each binary level fetches its left operand from the next tighter level, and
// binary() joins the two sides into a node that owns both. A null tree means failure and is handed
// up, so callers test for it before going on. Two limits work side by side: depth_ bounds the
// recursion while parsing, height bounds the finished tree.
ExprPtr Parser::binary(int op, SourceLoc loc, ExprPtr l, ExprPtr r) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Binary;
  e->op = op;
  e->loc = loc;
  e->height = 1 + std::max(l->height, r->height);
  e->args.push_back(std::move(l));
  e->args.push_back(std::move(r));
  // depth_ cannot catch this, because a chain such as a + b + c + d is read by a loop: its three
  // operators stack up on the left and put the root three levels above a. On failure both operands
  // are freed with e.
  if (e->height > kMaxHeight) {
    diag_.error(loc, "this expression is too long; split it with a variable");
    return nullptr;
  }
  return e;
}

ExprPtr Parser::expression() {
  // Counts the expressions open at once, 200 at the most; NOT, signs and exponents add to the same
  // count.
  if (++depth_ > 200) {
    diag_.error(cur().loc, "this expression nests too deeply");
    --depth_;
    return nullptr;
  }
  ExprPtr e = or_expr();
  --depth_;
  return e;
}

ExprPtr Parser::or_expr() {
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

ExprPtr Parser::and_expr() {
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

// Sits between AND and the comparisons, so NOT a = b negates the whole comparison.
ExprPtr Parser::not_expr() {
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

// Takes one operator at most: in a < b < c the second < is left unread, and no level above accepts
// it.
ExprPtr Parser::comparison() {
  ExprPtr l = additive();
  // The kind must be tested, because the loop below compares text alone and a string literal
  // holding = would pass for an operator.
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

ExprPtr Parser::additive() {
  ExprPtr l = multiplicative();
  while (l && (at_punct("+") || at_punct("-"))) {
    const Code c = cur().text == "+" ? Code::Add : Code::Subtract;
    SourceLoc loc = cur().loc;
    advance();
    ExprPtr r = multiplicative();
    if (!r) return nullptr;
    // The tree so far becomes the left operand, so 10 - 4 - 3 is (10 - 4) - 3 = 3.
    l = binary(static_cast<int>(c), loc, std::move(l), std::move(r));
  }
  return l;
}

ExprPtr Parser::multiplicative() {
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

// The operand comes back through power(), so a sign covers the whole power: -2 ^ 2 is -(2 ^ 2) =
// -4. A plus leaves no node behind.
ExprPtr Parser::unary() {
  if (at_punct("-") || at_punct("+")) {
    const bool minus = at_punct("-");
    SourceLoc loc = cur().loc;
    advance();
    if (++depth_ > 200) return diag_.error(loc, "this expression nests too deeply"), nullptr;
    ExprPtr a = unary();
    --depth_;
    if (!a || !minus) return a;
    // Only a bare number is folded: -5 stays a leaf and - -5 becomes 5, while -x gets a Negate
    // node one level higher.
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

// The base comes from primary(), so a signed base needs brackets; the exponent comes from unary(),
// so 2 ^ -1 needs none.
ExprPtr Parser::power() {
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

ExprPtr Parser::primary() {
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
    // The first word turns out to be the qualifier, so name and loc are filled again from the
    // field.
    e->qualifier = e->name;
    if (!expect_name(&e->name, &e->loc, "a field name after `" + e->qualifier + ".'")) return nullptr;
  }
  if (!accept_punct("[")) return e;
  ++nest_;
  ExprPtr sub = expression();
  --nest_;
  if (!sub || !expect_punct("]", "after the subscript")) return nullptr;
  e->height = sub->height + 1;
  // args[0] is the subscript or the key, and what follows decides which: qty[2] is an Element,
  // orders[2].total a Lookup with name orders and field total.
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
    // Key and field subscript are siblings, so the deeper one counts: heights 1 and 3 give max(2,
    // 4) = 4.
    e->height = std::max(e->height, fsub->height + 1);
    e->args.push_back(std::move(fsub));
  }
  return e;
}

// Entered with cur() still on the function's name; primary() has seen the ( after it, so the two
// advance() calls test nothing.
ExprPtr Parser::builtin(const BuiltinInfo& b) {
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
    // The count must match exactly: where two values are wanted, one fails at the missing comma
    // and three at the closing bracket.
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

}  // namespace parse_detail
