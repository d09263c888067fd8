// ast: a report as the parser reads it: declarations, blocks and the main
// program's statements, with the source place of everything a message may
// have to point at.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "diagnostics.h"

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
  Number,   // number
  String,   // text
  Boolean,  // number 1 or 0
  Name,     // [qualifier.]name
  Element,  // [qualifier.]name[args[0]]
  Lookup,   // name[args[0]].field, or ...field[args[1]]
  Unary,    // op args[0]  (op: Code::Negate or Code::Not)
  Binary,   // args[0] op args[1]
  Builtin,  // op(args...)  (op: the expression code; file builtins keep the file in name)
};

struct Expr {
  ExprKind kind = ExprKind::Number;
  SourceLoc loc;            // the token that names the thing or the operator
  double number = 0;
  std::string text;         // string literal
  std::string qualifier;    // file of file.field
  std::string name;         // variable, field, lookup file, or file of EOF(f)
  std::string field;        // Lookup: the field fetched
  SourceLoc field_loc;
  bool field_subscript = false;  // Lookup of field[args[1]]
  int op = 0;
  int height = 1;  // of the tree below, bounded by the parser
  std::vector<ExprPtr> args;
};

struct PrintItem {
  enum Kind { Value, Tab, TabRelative, NewLine } kind = Value;
  SourceLoc loc;
  ExprPtr value;      // Value; the column for Tab and TabRelative
  ExprPtr width;      // value:width
  ExprPtr precision;  // value:width:precision, value::precision
  ExprPtr format;     // value USING format
};

struct SortItem {
  ExprPtr key;  // Name or Element
  bool descending = false;
};

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

enum class StmtKind {
  Assign, Print, NewPage, SkipLines, SkipTo, Set, If, While, ForEach, Call, Return, Stop,
  Select, SelectFirst, Open, Read, Insert, Update, Delete,
};

struct Stmt {
  StmtKind kind = StmtKind::Stop;
  SourceLoc loc;                 // the statement's first token
  ExprPtr target;                // Assign: Name or Element
  ExprPtr value;                 // Assign, Skip, Set; If/While condition in branches
  std::vector<PrintItem> items;  // Print
  bool newline = true;           // Print without a closing ';'
  int setting = 0;               // Set
  std::vector<std::pair<ExprPtr, Block>> branches;  // If: condition and body; While: one
  Block else_body;
  bool has_else = false;
  std::string name;              // file or procedure
  SourceLoc name_loc;
  ExprPtr where;                 // ForEach, Select
  std::vector<SortItem> order;   // ForEach, Select
  Block body;                    // ForEach
  int end_line = 0;              // line of the closing END (loops)
};

struct FieldName {
  std::string name;
  SourceLoc loc;
};

struct FileDecl {
  std::string name;
  SourceLoc loc;
  std::string path;  // empty: the name
  SourceLoc path_loc;
  bool has_path = false;
  bool update = false;
  bool all_fields = true;
  std::vector<FieldName> fields;
};

struct VarDecl {
  std::string name;
  SourceLoc loc;
  int type = 3;  // ValueType code; real by default
};

struct TotalDecl {
  std::string name;
  SourceLoc loc;
  bool running = false;
  ExprPtr target;  // Name or Element with a number subscript
};

enum class BlockKind { ReportHeading, ReportFooting, PageHeading, PageFooting, GroupHeading, GroupFooting, Procedure };

struct BlockDecl {
  BlockKind kind = BlockKind::Procedure;
  SourceLoc loc;
  std::string name;               // Procedure
  SourceLoc name_loc;
  std::vector<ExprPtr> watch;     // group headings and footings: Name or Element
  Block body;
  int end_line = 0;
};

struct Program {
  std::vector<FileDecl> files;
  std::vector<VarDecl> vars;
  std::vector<TotalDecl> totals;
  std::vector<BlockDecl> blocks;
  Block main;
  int last_line = 1;
};
