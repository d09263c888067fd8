// compiler: the state of one compilation between the parser and the model:
// the report's symbols (fields, variables, totals, parameters), its files
// with their dictionaries, procedures, and the code being emitted with its
// labels. declarations.cpp fills the symbols, expressions.cpp and
// statements.cpp emit the code, compile.cpp runs the passes and finishes the
// model.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ast.h"
#include "compile.h"
#include "diagnostics.h"
#include "dt/dt.h"
#include "report_model.h"

struct Symbol {
  enum Kind { Field, Variable, Total, Parameter } kind = Variable;
  std::string name;
  SourceLoc loc;
  int file = -1;       // data file index (fields)
  int var = -1;        // VAR index in the model
  int type = 0;        // value type code
  int elements = 1;    // more than 1: an array
  bool set = false;    // assigned somewhere (variables)
  bool used = false;   // read somewhere
  bool hidden = false; // a field a lookup brought along: named only as file.field
  // totals
  bool running = false;
  int total_of = -1;   // symbol index summed
  int total_sub = -1;  // element summed, -1 none
};

struct FileInfo {
  std::string name;
  SourceLoc loc;
  bool update = false;
  bool loaded = false;   // the dictionary was read
  Dictionary dict;
  std::string where;     // the dictionary, for messages
  std::vector<int> fields;  // symbol indexes, in chain order
  bool read = false;     // some statement reads it
  bool changed = false;  // INSERT, UPDATE or DELETE
};

class Compiler {
 public:
  Compiler(const DictionaryLoader& load, Diagnostics& diag) : load_(load), diag_(diag) {}
  bool run(const Program& p, ReportModel* model);

 private:
  // ---- declarations.cpp
  void declare_files(const Program& p);
  void declare_variables(const Program& p);
  void declare_totals(const Program& p);
  void declare_blocks(const Program& p);
  int add_field(int file, const FieldEntry& e, const SourceLoc& loc);
  const FieldEntry* dictionary_field(int file, const std::string& name) const;
  bool name_taken(const std::string& name, const SourceLoc& loc);
  bool check_name_length(const std::string& name, const SourceLoc& loc, const char* what);

  // ---- expressions.cpp
  int resolve(const Expr& e, bool quiet = false);  // symbol index or -1 (reported)
  int parameter(const std::string& name);
  int file_index(const std::string& name, const SourceLoc& loc, bool report = true);
  int field_of(int file, const std::string& name, const SourceLoc& loc, bool add);
  void expression(const Expr& e);                       // postfix with its end marker
  void operand(const Expr& e);                          // without the end marker
  void lookup(const Expr& e);
  void element_subscript(const Symbol& s, const Expr& sub);
  bool is_array(const Symbol& s) const { return s.elements > 1; }

  // ---- statements.cpp
  void block(const Block& b);
  void statement(const Stmt& s);
  void assignment(const Stmt& s);
  void print(const Stmt& s);
  void if_statement(const Stmt& s);
  void while_statement(const Stmt& s);
  void for_each(const Stmt& s);
  void select(const Stmt& s, int file, bool first);
  void condition_tree(const Expr& e, int file, int label);
  void sort_list(const std::vector<SortItem>& order, int file);
  int data_file(const Stmt& s, bool change);
  void registrations(const Program& p);
  void find_selections(const Block& b);
  void group_break(const BlockDecl& b);

  // ---- code words and labels (statements.cpp)
  void word(int w) { code_.push_back(static_cast<int16_t>(w)); }
  void stmt_start(int opcode, int line) {
    word(opcode);
    word(line < 32767 ? line : 32767);  // the line-number word holds no more
  }
  int new_label() {
    labels_.push_back(-1);
    return static_cast<int>(labels_.size()) - 1;
  }
  void place(int label) { labels_[label] = static_cast<int>(code_.size()); }
  void ref(int label) {
    fixups_.push_back({static_cast<int>(code_.size()), label});
    word(0);
  }
  int constant(double d);
  int string_index(const std::string& s);

  // ---- compile.cpp
  void warnings(const Program& p);
  bool finish(ReportModel* model);

  const DictionaryLoader& load_;
  Diagnostics& diag_;
  std::vector<FileInfo> files_;
  std::vector<Symbol> syms_;
  std::map<std::string, int> names_;         // variables, totals and parameters by name
  std::map<std::string, int> procs_;         // procedure name to label
  std::map<std::string, SourceLoc> proc_locs_;
  std::vector<std::pair<std::string, int>> proc_order_;
  std::vector<int16_t> code_;
  std::vector<int> labels_;
  struct Fixup { int at; int label; };
  std::vector<Fixup> fixups_;
  std::vector<std::string> strings_;
  std::vector<double> constants_;
  std::vector<int> path_strings_;            // per data file
  std::set<std::string> called_;             // procedures some CALL names
  std::set<std::string> selected_;           // files some SELECT or FOR EACH chooses records of
  std::set<int> open_loops_;                 // files of the FOR EACH loops being compiled
  int parm_file_ = 0, var_file_ = 0;         // indexes of _parmf and _varf
  int model_vars_ = 0;                       // VAR entries made so far
  std::vector<int> var_sym_;                 // VAR index to symbol
};
