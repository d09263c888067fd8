// declarations: the first pass. It reads the dictionary of every FILE and
// makes its fields, then the report variables and the totals, and checks
// the names of procedures and blocks, so that the code can be emitted in
// one walk that finds every name already declared.
#include <cstring>

#include "compiler.h"
#include "subenv.h"

namespace {

constexpr int kMaxFields = 511;  // a data file's field list holds no more
constexpr int kNameMax = 15;     // stored names have 16 bytes with the zero

// Codes 0 to 9 pick a name from the table and other codes are shown as numbers, so 5 gives "money"
// and 12 gives "type 12". The text goes into messages only, never into the model.
std::string type_name(int t) {
  static const char* kNames[] = {"no type", "char", "integer", "real", "date", "money", "boolean", "string", "time", "long"};
  return t >= 0 && t <= 9 ? kNames[t] : "type " + std::to_string(t);
}

}  // namespace

// Reports the name itself, so a caller only has to test the result. A name of 15 characters passes
// and one of 16 fails. Variables, totals and procedures that fail get no symbol or label, while a
// file is kept so that its index still exists.
bool Compiler::check_name_length(const std::string& name, const SourceLoc& loc, const char* what) {
  if (static_cast<int>(name.size()) <= kNameMax) return true;
  diag_.error(loc, std::string("the ") + what + " name `" + name + "' is longer than 15 characters");
  return false;
}

// The stored name may fill its array without a closing zero, hence the bounded compare. The size
// test keeps a longer name from matching on its first bytes alone. The result points into the
// dictionary held in files_ and is not a copy.
const FieldEntry* Compiler::dictionary_field(int file, const std::string& name) const {
  for (const FieldEntry& e : files_[file].dict.fields)
    if (std::strncmp(e.name, name.c_str(), sizeof e.name) == 0 && name.size() < sizeof e.name) return &e;
  return nullptr;
}

// Makes the symbol without looking for a duplicate, so callers must first check that the file does
// not have the field yet. It grows syms_, which can move the symbols: a Symbol reference taken
// before the call must not be used after it.
int Compiler::add_field(int file, const FieldEntry& e, const SourceLoc& loc) {
  Symbol s;
  s.kind = Symbol::Field;
  s.name = std::string(e.name, strnlen(e.name, sizeof e.name));
  s.loc = loc;
  s.file = file;
  s.type = e.type;
  // A count of zero or less is taken as one element, which makes the field a plain value for
  // is_array.
  s.elements = e.element_count > 0 ? e.element_count : 1;
  // The size before push_back is the index the symbol is about to get, so with 4 symbols present
  // this one becomes 4. The emitted code names fields and variables by this number, so syms_ must
  // only ever grow at its end.
  s.var = static_cast<int>(syms_.size());
  syms_.push_back(s);
  files_[file].fields.push_back(s.var);
  return s.var;
}

// A file with errors is still entered in files_, so that later mentions of its name resolve. Its
// loaded flag then stays false, which tells resolve and field_of to keep quiet about fields that
// nobody could check.
void Compiler::declare_files(const Program& p) {
  for (const FileDecl& d : p.files) {
    FileInfo f;
    f.name = d.name;
    f.loc = d.loc;
    f.update = d.update;
    check_name_length(d.name, d.loc, "file");
    if (d.name[0] == '_') diag_.error(d.loc, "a file name cannot start with `_' (those names are the runtime's)");
    for (const FileInfo& other : files_)
      if (other.name == d.name) diag_.error(d.loc, "the file `" + d.name + "' is declared twice");
    // Without a path the file's own name serves as one. The text goes into the string table as
    // written, and only the loader gets the copy with the environment expanded.
    const std::string path = d.has_path ? d.path : d.name;
    if (path.empty()) diag_.error(d.path_loc, "the path of `" + d.name + "' is empty");
    std::string error;
    const std::string expanded = subenv(path.c_str());
    // An empty path has been reported above, so it neither reaches the loader nor causes a second
    // message.
    f.loaded = !path.empty() && load_(expanded, &f.dict, &f.where, &error);
    if (!f.loaded && !path.empty())
      diag_.error(d.has_path ? d.path_loc : d.loc,
                  "cannot read the dictionary of `" + d.name + "' (" + expanded + "): " + error);
    // f is moved from on the next line, so everything after that goes through files_[index].
    // path_strings_ grows in the same step, also for a file that failed, because both vectors are
    // indexed by file number.
    const int index = static_cast<int>(files_.size());
    files_.push_back(std::move(f));
    path_strings_.push_back(string_index(path));
    if (!files_[index].loaded) continue;
    if (d.all_fields) {
      // Taking all fields leaves out the subfield entries. A FIELDS list is not filtered this way,
      // so it can name a subfield.
      for (const FieldEntry& e : files_[index].dict.fields)
        if (!e.subfield_flag) add_field(index, e, d.loc);
    } else {
      for (const FieldName& n : d.fields) {
        const FieldEntry* e = dictionary_field(index, n.name);
        if (e == nullptr) {
          field_of(index, n.name, n.loc, false);  // says so, with the nearest field's name
          continue;
        }
        bool twice = false;
        // The first mention keeps its symbol and a repeat is only reported, so a field name occurs
        // once per file. resolve relies on that when it counts the files that have a name.
        for (int s : files_[index].fields) twice |= syms_[s].name == n.name;
        if (twice) diag_.error(n.loc, "field `" + n.name + "' is named twice");
        else add_field(index, *e, n.loc);
      }
    }
    if (static_cast<int>(files_[index].fields.size()) > kMaxFields)
      diag_.error(d.loc, "`" + d.name + "' has more than 511 fields; name the ones the report uses with FIELDS");
  }
}

// Only checks and reports; the caller enters the name in names_. The test covers earlier variables
// and totals, files and their fields, so declare_files must have run before.
bool Compiler::name_taken(const std::string& name, const SourceLoc& loc) {
  auto it = names_.find(name);
  if (it != names_.end()) {
    const Symbol& s = syms_[it->second];
    diag_.error(loc, "`" + name + "' is already declared on line " + std::to_string(s.loc.line));
    return true;
  }
  for (const FileInfo& f : files_) {
    if (f.name == name) {
      diag_.error(loc, "`" + name + "' is already the name of a file");
      return true;
    }
    // resolve looks in names_ before it looks at fields, so a variable with a field's name would
    // hide that field wherever it is written without its file.
    for (int s : f.fields)
      if (syms_[s].name == name) {
        diag_.error(loc, "`" + name + "' is already a field of " + f.name);
        return true;
      }
  }
  // Names with `$' are entered in the same map by parameter() when an expression first uses them,
  // so a declaration must not claim one.
  if (name[0] == '$') {
    diag_.error(loc, "names beginning with `$' are parameters; declare variables without it");
    return true;
  }
  return false;
}

void Compiler::declare_variables(const Program& p) {
  for (const VarDecl& v : p.vars) {
    if (name_taken(v.name, v.loc) || !check_name_length(v.name, v.loc, "variable")) continue;
    Symbol s;
    s.kind = Symbol::Variable;
    s.name = v.name;
    s.loc = v.loc;
    s.type = v.type;
    s.var = static_cast<int>(syms_.size());
    names_[v.name] = s.var;
    syms_.push_back(s);
  }
}

// Works in two rounds: first every total gets its symbol, then the targets are resolved. That lets
// a total sum one that is declared further down.
void Compiler::declare_totals(const Program& p) {
  std::vector<int> made;
  for (const TotalDecl& t : p.totals) {
    // made runs parallel to p.totals, and -1 marks a declaration that was refused, so the second
    // round can skip it by index.
    made.push_back(-1);
    if (name_taken(t.name, t.loc) || !check_name_length(t.name, t.loc, "total")) continue;
    Symbol s;
    s.kind = Symbol::Total;
    s.name = t.name;
    s.loc = t.loc;
    s.running = t.running;
    s.type = 3;
    s.var = static_cast<int>(syms_.size());
    names_[t.name] = s.var;
    syms_.push_back(s);
    made.back() = s.var;
  }
  for (size_t i = 0; i < p.totals.size(); ++i) {
    if (made[i] < 0) continue;
    const TotalDecl& t = p.totals[i];
    const Expr& target = *t.target;
    const int of = resolve(target);
    if (of < 0) continue;
    // These references are taken only after resolve, because a target such as $X makes a new
    // parameter symbol and may move the whole of syms_.
    Symbol& total = syms_[made[i]];
    const Symbol& summed = syms_[of];
    if (summed.kind == Symbol::Parameter) {
      diag_.error(target.loc, "a total sums a field, a variable or another total, not the parameter `" + summed.name + "'");
      continue;
    }
    if (summed.kind == Symbol::Total && is_array(summed)) {
      diag_.error(target.loc, "`" + summed.name + "' is an array of sums; a total cannot sum it again");
      continue;
    }
    if (summed.type == 1 || summed.type == 7 || summed.type == 4 || summed.type == 8 || summed.type == 6)
      diag_.warning(target.loc, "`" + summed.name + "' holds " + type_name(summed.type) + " values; summing them adds their numbers");
    if (target.kind == ExprKind::Element) {
      const Expr& sub = *target.args[0];
      if (!is_array(summed)) {
        diag_.error(target.loc, "`" + summed.name + "' is not an array; sum it without a subscript");
        continue;
      }
      // The element must be known now, so only a literal whole number will do. For an array of 12,
      // SUM(X[12]) sets total_sub to 12, while X[0], X[13], X[2.5] and X[N] are refused.
      if (sub.kind != ExprKind::Number || sub.number != static_cast<int>(sub.number) || sub.number < 1 ||
          sub.number > summed.elements) {
        diag_.error(sub.loc, "a total sums one element given by a number from 1 to " + std::to_string(summed.elements) +
                                 ", as in SUM(" + summed.name + "[1])");
        continue;
      }
      total.total_sub = static_cast<int>(sub.number);
    } else if (is_array(summed)) {
      total.elements = summed.elements;  // an array of sums, one per element
    }
    // Set only when all checks have passed. A refused total keeps -1 here, which also ends the
    // search for circles below.
    total.total_of = of;
    // A sum of money values stays money (5); a sum of anything else is a real (3).
    total.type = summed.type == 5 ? 5 : 3;
  }
  // Totals that sum each other in a circle would add forever.
  for (int start : made) {
    if (start < 0) continue;
    int at = syms_[start].total_of;
    // The walk may run into a circle that start is not part of and would never come back to start,
    // so the number of steps is bounded by the number of symbols.
    for (size_t steps = 0; at >= 0 && steps <= syms_.size(); ++steps) {
      if (at == start) {
        diag_.error(syms_[start].loc, "the total `" + syms_[start].name + "' sums itself through other totals");
        // Cutting the link gives one message per circle. If A sums B and B sums A, the walk from A
        // reports and cuts A, and the walk from B then ends at A.
        syms_[start].total_of = -1;
        break;
      }
      at = syms_[at].kind == Symbol::Total ? syms_[at].total_of : -1;
    }
  }
}

void Compiler::declare_blocks(const Program& p) {
  bool seen[4] = {};
  static const char* kNames[] = {"REPORT HEADING", "REPORT FOOTING", "PAGE HEADING", "PAGE FOOTING"};
  for (const BlockDecl& b : p.blocks) {
    const int k = static_cast<int>(b.kind);
    // The first four block kinds index both seen and kNames, so their order in BlockKind must stay
    // that of the names here.
    if (k < 4) {
      if (seen[k]) diag_.error(b.loc, std::string("the report has a second ") + kNames[k] + "; it has one at most");
      seen[k] = true;
    } else if (b.kind == BlockKind::Procedure) {
      if (!check_name_length(b.name, b.name_loc, "procedure")) continue;
      if (procs_.count(b.name)) {
        diag_.error(b.name_loc, "the procedure `" + b.name + "' is declared twice (first on line " +
                                    std::to_string(proc_locs_[b.name].line) + ")");
        continue;
      }
      // The label has no place until the procedure's code is emitted, so a CALL can refer to a
      // procedure that comes later in the source. proc_order_ keeps the order of declaration,
      // which the map by name loses.
      procs_[b.name] = new_label();
      proc_locs_[b.name] = b.name_loc;
      proc_order_.push_back({b.name, procs_[b.name]});
    }
  }
}
