// opcodes: the statement opcodes and expression codes of compiled report
// code, with their operand layouts and listing names. The interpreter's
// dispatch, the load-time code checks, the trace printer, zasm and its
// disassembler all read these tables, so a code is described exactly once.
//
// DO NOT CHANGE the numeric values: they are embedded in compiled reports.
#pragma once

#include <cstdint>
#include <string_view>

// Statement opcodes. Every statement is: opcode word, source line-number word,
// then the operands given in the trailing comment.
enum class Op : int16_t {
  Goto = 1,            // target code index
  Call = 2,            // code index of the procedure's first statement
  Return = 3,          // none
  Test = 4,            // true target, false target, condition expression
  Set = 5,             // setting code, expression
  Skip = 6,            // expression
  Print = 7,           // item kind, then 0 to 3 expressions by kind
  Check = 8,           // FILE index, two unused words, then as Break AT
  BreakAt = 9,         // skip target, when, what, [field list when what = 1]
  Select = 10,         // mode, FILE index, continuation, condition, tree, sort
  Open = 20,           // FILE index
  Read = 21,           // FILE index
  Update = 22,         // FILE index
  Delete = 23,         // FILE index
  Insert = 24,         // FILE index
  EndOfCode = 30,      // none
  Assign = 51,         // VAR index, value expression
  AssignElement = 52,  // VAR index, subscript expression, value expression
};

// The opcode word -1 is no statement; it ends the run after its trace line.
constexpr int16_t kOpcodeStop = -1;

// How the words after the line number are laid out, for the code checks and
// the assembler. Simple layouts are a string of operand letters:
//   T statement target (code index), F FILE index, V VAR index,
//   W plain word, E expression.
// Print, Break AT/CHECK and SELECT have layouts of their own.
enum class Layout : uint8_t { Simple, Print, Break, Check, Select };

struct StatementInfo {
  Op op;
  const char* mnemonic;   // zasm and disassembler name
  Layout layout;
  const char* operands;   // operand letters for Layout::Simple
  bool falls_through;     // execution may continue with the next statement
};

constexpr StatementInfo kStatements[] = {
    {Op::Goto, "goto", Layout::Simple, "T", false},
    {Op::Call, "call", Layout::Simple, "T", true},
    {Op::Return, "return", Layout::Simple, "", false},
    {Op::Test, "test", Layout::Simple, "TTE", false},
    {Op::Set, "set", Layout::Simple, "WE", true},
    {Op::Skip, "skip", Layout::Simple, "E", true},
    {Op::Print, "print", Layout::Print, "", true},
    {Op::Check, "check", Layout::Check, "", false},
    {Op::BreakAt, "break", Layout::Break, "", false},
    {Op::Select, "select", Layout::Select, "", false},
    {Op::Open, "open", Layout::Simple, "F", true},
    {Op::Read, "read", Layout::Simple, "F", true},
    {Op::Update, "update", Layout::Simple, "F", true},
    {Op::Delete, "delete", Layout::Simple, "F", true},
    {Op::Insert, "insert", Layout::Simple, "F", true},
    {Op::EndOfCode, "end", Layout::Simple, "", false},
    {Op::Assign, "assign", Layout::Simple, "VE", true},
    {Op::AssignElement, "assignel", Layout::Simple, "VEE", true},
};

constexpr bool statements_in_order() {
  for (size_t i = 1; i < std::size(kStatements); ++i)
    if (static_cast<int>(kStatements[i - 1].op) >= static_cast<int>(kStatements[i].op)) return false;
  return true;
}
static_assert(statements_in_order(), "kStatements must list opcodes in ascending order");

// The statement description of an opcode word, or nullptr for a word that is
// not a statement.
constexpr const StatementInfo* statement_info(int16_t opcode) {
  for (const StatementInfo& s : kStatements)
    if (static_cast<int16_t>(s.op) == opcode) return &s;
  return nullptr;
}

// PRINT item kinds and the number of expressions each carries.
enum class PrintKind : int16_t {
  Tab = 1, TabRelative = 2, PageBreak = 3, NewLine = 5, Value = 6,
  ValueLength = 7, ValueLengthPrecision = 8, ValuePrecision = 9, ValueUsing = 10,
};

struct PrintKindInfo {
  PrintKind kind;
  const char* mnemonic;
  int expressions;
};

constexpr PrintKindInfo kPrintKinds[] = {
    {PrintKind::Tab, "tab", 1},          {PrintKind::TabRelative, "tabrel", 1},
    {PrintKind::PageBreak, "bp", 0},     {PrintKind::NewLine, "nl", 0},
    {PrintKind::Value, "value", 1},      {PrintKind::ValueLength, "len", 2},
    {PrintKind::ValueLengthPrecision, "lenprec", 3},
    {PrintKind::ValuePrecision, "prec", 2},
    {PrintKind::ValueUsing, "using", 2},
};

constexpr const PrintKindInfo* print_kind_info(int16_t kind) {
  for (const PrintKindInfo& k : kPrintKinds)
    if (static_cast<int16_t>(k.kind) == kind) return &k;
  return nullptr;
}

// Expressions evaluated by a PRINT item of this kind (0 for a bad kind).
constexpr int print_expression_count(int16_t kind) {
  const PrintKindInfo* k = print_kind_info(kind);
  return k ? k->expressions : 0;
}

// SET setting codes.
struct SettingInfo {
  int16_t code;
  const char* mnemonic;
};
constexpr SettingInfo kSettings[] = {
    {1, "pagelength"}, {2, "pagewidth"}, {4, "maxpages"}, {5, "skippages"},
    {6, "firstline"},  {7, "lastline"},  {8, "trace"},    {9, "nooutput"},
};

// Break AT "when" and "what" words.
constexpr int16_t kBreakStart = 1, kBreakEnd = 2;
constexpr int16_t kBreakFields = 1, kBreakPage = 2, kBreakReport = 3;

// SELECT mode word: 2 selects all records, anything else the first record.
constexpr int16_t kSelectAll = 2;

// Expression codes. Operand codes are followed by their operand words.
enum class Code : int16_t {
  End = 32,             // end of the expression
  Constant = 50,        // constant-table index
  Variable = 51,        // VAR index
  Element = 52,         // VAR index, subscript expression with its own end
  String = 53,          // string-table index
  Eof = 54,             // FILE index
  FileFull = 55,        // FILE index
  Error = 56,           // FILE index
  Negate = 70, Add = 71, Subtract = 72, Multiply = 73, Divide = 74,
  Remainder = 75, IntDivide = 76, Power = 77,
  Less = 80, LessEqual = 81, Greater = 82, GreaterEqual = 83, Equal = 84,
  NotEqual = 85, And = 86, Or = 87, Not = 88,
  MakeDate = 90, Year = 91, Month = 92, Day = 93,
  Lookup = 94,          // kind (51 or 52), VAR index, [subscript expression]
  Round = 95,
  MakeTime = 96, Hour = 97, Minute = 98, Second = 99,
};

// The code word -1 also ends an expression.
constexpr int16_t kCodeStop = -1;

// Operand words of an expression code: none, one index, or one index
// followed by a nested subscript expression; Lookup has its own layout.
enum class CodeOperand : uint8_t { None, Constant, Var, VarSubscript, String, File, Lookup };

struct CodeInfo {
  Code code;
  const char* mnemonic;
  CodeOperand operand;
};

constexpr CodeInfo kCodes[] = {
    {Code::End, "end", CodeOperand::None},
    {Code::Constant, "const", CodeOperand::Constant},
    {Code::Variable, "var", CodeOperand::Var},
    {Code::Element, "elem", CodeOperand::VarSubscript},
    {Code::String, "str", CodeOperand::String},
    {Code::Eof, "eof", CodeOperand::File},
    {Code::FileFull, "full", CodeOperand::File},
    {Code::Error, "error", CodeOperand::File},
    {Code::Negate, "neg", CodeOperand::None},
    {Code::Add, "add", CodeOperand::None},
    {Code::Subtract, "sub", CodeOperand::None},
    {Code::Multiply, "mul", CodeOperand::None},
    {Code::Divide, "div", CodeOperand::None},
    {Code::Remainder, "rem", CodeOperand::None},
    {Code::IntDivide, "idiv", CodeOperand::None},
    {Code::Power, "pow", CodeOperand::None},
    {Code::Less, "lt", CodeOperand::None},
    {Code::LessEqual, "le", CodeOperand::None},
    {Code::Greater, "gt", CodeOperand::None},
    {Code::GreaterEqual, "ge", CodeOperand::None},
    {Code::Equal, "eq", CodeOperand::None},
    {Code::NotEqual, "ne", CodeOperand::None},
    {Code::And, "and", CodeOperand::None},
    {Code::Or, "or", CodeOperand::None},
    {Code::Not, "not", CodeOperand::None},
    {Code::MakeDate, "date", CodeOperand::None},
    {Code::Year, "year", CodeOperand::None},
    {Code::Month, "month", CodeOperand::None},
    {Code::Day, "day", CodeOperand::None},
    {Code::Lookup, "lookup", CodeOperand::Lookup},
    {Code::Round, "round", CodeOperand::None},
    {Code::MakeTime, "time", CodeOperand::None},
    {Code::Hour, "hour", CodeOperand::None},
    {Code::Minute, "minute", CodeOperand::None},
    {Code::Second, "second", CodeOperand::None},
};

constexpr bool codes_in_order() {
  for (size_t i = 1; i < std::size(kCodes); ++i)
    if (static_cast<int>(kCodes[i - 1].code) >= static_cast<int>(kCodes[i].code)) return false;
  return true;
}
static_assert(codes_in_order(), "kCodes must list codes in ascending order");

// The description of an expression code word, or nullptr for an unknown code.
constexpr const CodeInfo* code_info(int16_t word) {
  for (const CodeInfo& c : kCodes)
    if (static_cast<int16_t>(c.code) == word) return &c;
  return nullptr;
}

// Condition tree nodes (read by SELECT): operator nodes for these codes have
// two child node indexes; leaves are Constant, Variable or String with one
// index. Any other node is a single word.
constexpr bool is_tree_operator(int16_t word) {
  return (word >= static_cast<int16_t>(Code::Less) && word <= static_cast<int16_t>(Code::Equal)) ||
         word == static_cast<int16_t>(Code::And);
}
constexpr bool is_tree_leaf(int16_t word) {
  return word == static_cast<int16_t>(Code::Constant) || word == static_cast<int16_t>(Code::Variable) ||
         word == static_cast<int16_t>(Code::String);
}

// Sort lists: entries of kind, VAR index, [subscript when the kind
// is 52], order; ended by this word in the kind position.
constexpr int16_t kSortEnd = 31;
constexpr int16_t kSortAscending = 1, kSortDescending = 2;
