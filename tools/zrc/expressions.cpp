// expressions: names to symbols, and infix expressions to the postfix codes
// of the evaluator, with the checks that a dictionary allows: arrays are
// named with a subscript, lookups go by a one-field primary key.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "compiler.h"
#include "opcodes.h"

namespace {

// Edits (insert, delete, change a letter) from a to b, up to a small limit.
int distance(const std::string& a, const std::string& b) {
  // 99 is above every limit that suggestion uses, so long names are never proposed and the table
  // stays small.
  if (a.size() > 40 || b.size() > 40) return 99;
  // One row of the edit distance table is enough. Before step i, row[j] is the cost of turning the
  // first i-1 letters of a into the first j of b; the step overwrites it from left to right. CUSNO
  // to CUSTNO comes out as 1.
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is the diagonal neighbour of the next column, so it is saved before it is
      // overwritten.
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// " (did you mean X?)" for the nearest of names, when one is near enough.
std::string suggestion(const std::string& name, const std::vector<std::string>& names) {
  std::string best;
  // In a name of up to three letters two edits could reach almost any other short name, so only
  // one is allowed there.
  int best_distance = name.size() <= 3 ? 1 : 2;
  for (const std::string& n : names) {
    const int d = distance(name, n);
    // The first name within the limit is taken, and a later one replaces it only when it is
    // strictly nearer. On a tie the earlier name wins.
    if (d <= best_distance && n != name && (best.empty() || d < best_distance)) {
      best = n;
      best_distance = d;
    }
  }
  return best.empty() ? "" : " (did you mean " + best + "?)";
}

}  // namespace

// A parameter needs no declaration: its first use makes the symbol, and later uses find it in
// names_. It counts as set from the start. The call can move syms_, so callers must not hold a
// Symbol reference across it.
int Compiler::parameter(const std::string& name) {
  auto it = names_.find(name);
  if (it != names_.end()) return it->second;
  Symbol s;
  s.kind = Symbol::Parameter;
  s.name = name;
  s.set = true;
  s.var = static_cast<int>(syms_.size());
  names_[name] = s.var;
  syms_.push_back(s);
  return s.var;
}

int Compiler::file_index(const std::string& name, const SourceLoc& loc, bool report) {
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i].name == name) return static_cast<int>(i);
  if (report) {
    if (names_.count(name)) diag_.error(loc, "`" + name + "' is a variable, not a file");
    else diag_.error(loc, "no FILE named `" + name + "' is declared");
  }
  return -1;
}

// The field name of file; with add, a dictionary field that the report did
// not name is added to the file's fields (lookups need their key field).
int Compiler::field_of(int file, const std::string& name, const SourceLoc& loc, bool add) {
  // This reference survives add_field, which grows syms_ and the file's field list but not files_.
  FileInfo& f = files_[file];
  // A field the report already has is returned as it is, so a lookup never turns a field named by
  // FIELDS into a hidden one.
  for (int s : f.fields)
    if (syms_[s].name == name) return s;
  if (!f.loaded) return -1;  // its dictionary could not be read: reported once
  const FieldEntry* e = dictionary_field(file, name);
  if (e == nullptr) {
    std::vector<std::string> names;
    for (const FieldEntry& fe : f.dict.fields) names.emplace_back(fe.name, strnlen(fe.name, sizeof fe.name));
    diag_.error(loc, "field `" + name + "' is not in the dictionary of " + f.name + " (" + f.where + ")" +
                         suggestion(name, names));
    return -1;
  }
  if (add) {
    const int s = add_field(file, *e, loc);
    syms_[s].hidden = true;
    return s;
  }
  diag_.error(loc, "field `" + name + "' of " + f.name + " is not among the FIELDS its FILE line names");
  return -1;
}

// Tries the qualifier, then `$', then names_, and last the fields of all files. A bare field name
// must belong to exactly one file. With quiet, a bare name that is not found or not unique gives
// -1 without a message.
int Compiler::resolve(const Expr& e, bool quiet) {
  const std::string& name = e.name;
  if (!e.qualifier.empty()) {
    const int file = file_index(e.qualifier, e.loc);
    return file < 0 ? -1 : field_of(file, name, e.loc, false);
  }
  if (name[0] == '$') {
    if (name.size() > 15) {
      diag_.error(e.loc, "the parameter name `" + name + "' is longer than 15 characters");
      return -1;
    }
    return parameter(name);
  }
  auto it = names_.find(name);
  if (it != names_.end()) return it->second;
  int found = -1;
  std::string files_with;
  int count = 0;
  for (size_t i = 0; i < files_.size(); ++i)
    for (int s : files_[i].fields)
      if (syms_[s].name == name && !syms_[s].hidden) {
        if (count == 0) found = s;
        files_with += (count++ ? " and " : "") + files_[i].name;
      }
  if (count == 1) return found;
  if (quiet) return -1;
  // A file whose dictionary could not be read has fields nobody knows; its
  // failure was reported once, and names that may be its fields say nothing.
  for (const FileInfo& f : files_)
    if (!f.loaded && count == 0) return -1;
  if (count > 1) {
    diag_.error(e.loc, "`" + name + "' is a field of " + files_with + "; write file." + name + ", as in " +
                           files_[syms_[found].file].name + "." + name);
    return -1;
  }
  // From here on the name is known to be wrong, and the checks only look for the most helpful
  // message, from the particular cases to a guess at the spelling.
  for (size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].name == name) {
      diag_.error(e.loc, "`" + name + "' is a file; name one of its fields, as in " + name + ".field");
      return -1;
    }
    if (files_[i].loaded && dictionary_field(static_cast<int>(i), name)) {
      diag_.error(e.loc, "field `" + name + "' of " + files_[i].name + " is not among the FIELDS its FILE line names");
      return -1;
    }
  }
  if (procs_.count(name)) {
    diag_.error(e.loc, "`" + name + "' is a procedure; run it with CALL " + name);
    return -1;
  }
  std::vector<std::string> names;
  for (const Symbol& s : syms_)
    if (!s.hidden && s.kind != Symbol::Parameter) names.push_back(s.name);
  const std::string near = suggestion(name, names);
  diag_.error(e.loc, "unknown name `" + name + "'" + (near.empty() ? " (declare variables with VAR)" : near));
  return -1;
}

int Compiler::constant(double d) {
  // Comparing the bytes keeps 0.0 and -0.0 apart, which == would merge into one entry.
  for (size_t i = 0; i < constants_.size(); ++i)
    if (std::memcmp(&constants_[i], &d, sizeof d) == 0) return static_cast<int>(i);
  constants_.push_back(d);
  return static_cast<int>(constants_.size()) - 1;
}

// Equal strings share one entry. The paths of the files come from this table too, so a literal
// with the same text gets the same index.
int Compiler::string_index(const std::string& s) {
  for (size_t i = 0; i < strings_.size(); ++i)
    if (strings_[i] == s) return static_cast<int>(i);
  strings_.push_back(s);
  return static_cast<int>(strings_.size()) - 1;
}

namespace {

// The values an expression holds on zar's value stack at its fullest.
int stack_need(const Expr& e) {
  // A right operand is computed while the left one waits on the stack. For 1 + 2 * 3 the product
  // needs 2 above the waiting 1, so the need is 3; for 1 * 2 + 3 it is only 2.
  int need = 1;
  for (size_t i = 0; i < e.args.size(); ++i) {
    // Subscripts run before their element is pushed; operands stack up.
    const bool subscript = e.kind == ExprKind::Element || (e.kind == ExprKind::Lookup && i == 1);
    // An element's subscript has nothing of that element below it, but the subscript of a
    // looked-up field is counted with one value below it.
    const int below = subscript ? (e.kind == ExprKind::Lookup ? 1 : 0) : static_cast<int>(i);
    need = std::max(need, below + stack_need(*e.args[i]));
  }
  return need;
}

// The message in expression spells this number out, so both must change together.
constexpr int kValueStackSize = 25;

}  // namespace

// Emits one complete expression. Code that belongs inside a larger expression goes through operand
// instead, because an end marker in the middle would cut it short. Too deep an expression is
// reported but still emitted, so that errors inside it are found as well.
void Compiler::expression(const Expr& e) {
  if (stack_need(e) > kValueStackSize)
    diag_.error(e.loc, "this expression holds more than 25 values at once; compute a part of it into a variable first");
  operand(e);
  word(static_cast<int>(Code::End));
}

void Compiler::element_subscript(const Symbol& s, const Expr& sub) {
  // Only a literal can be checked here; a subscript such as N + 1 is emitted as it stands. s
  // refers into syms_, which expression may move, so it is read before that call and not after.
  if (sub.kind == ExprKind::Number &&
      (sub.number < 1 || sub.number > s.elements || sub.number != static_cast<int>(sub.number)))
    diag_.error(sub.loc, "subscript " + std::to_string(sub.number).substr(0, std::to_string(sub.number).find('.')) +
                             " is outside " + s.name + "[1.." + std::to_string(s.elements) + "]");
  expression(sub);
}

// Operands come first and the operator last, so A - B * C becomes A, B, C, *, -. A name that fails
// to resolve still emits index 0, which lets the walk go on and report further errors in the same
// run.
void Compiler::operand(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Number:
      word(static_cast<int>(Code::Constant));
      // A code word has 16 bits, so the number itself goes to the constant table and the word
      // holds its index.
      word(constant(e.number));
      return;
    case ExprKind::String:
      word(static_cast<int>(Code::String));
      word(string_index(e.text));
      return;
    case ExprKind::Boolean:
      word(static_cast<int>(Code::Variable));
      // There is no code for a boolean literal: it is read as the parameter $TRUE or $FALSE, which
      // gets its symbol at the first use.
      word(parameter(e.number != 0 ? "$TRUE" : "$FALSE"));
      return;
    case ExprKind::Name: {
      const int s = resolve(e);
      word(static_cast<int>(Code::Variable));
      word(s < 0 ? 0 : s);
      if (s < 0) return;
      syms_[s].used = true;
      if (is_array(syms_[s]))
        diag_.error(e.loc, "`" + e.name + "' is an array of " + std::to_string(syms_[s].elements) +
                               "; name one element, as in " + e.name + "[1]");
      return;
    }
    case ExprKind::Element: {
      const int s = resolve(e);
      word(static_cast<int>(Code::Element));
      word(s < 0 ? 0 : s);
      if (s >= 0) {
        syms_[s].used = true;
        if (!is_array(syms_[s])) diag_.error(e.loc, "`" + e.name + "' is not an array; name it without a subscript");
        element_subscript(syms_[s], *e.args[0]);
      } else {
        // The subscript is compiled even when the array is unknown, so that mistakes inside it are
        // reported too.
        expression(*e.args[0]);
      }
      return;
    }
    case ExprKind::Lookup:
      lookup(e);
      return;
    case ExprKind::Unary:
      operand(*e.args[0]);
      word(e.op);
      return;
    case ExprKind::Binary:
      operand(*e.args[0]);
      operand(*e.args[1]);
      word(e.op);
      return;
    case ExprKind::Builtin:
      if (e.op == static_cast<int>(Code::Eof) || e.op == static_cast<int>(Code::FileFull) ||
          e.op == static_cast<int>(Code::Error)) {
        // These three take the name of a file rather than a value, so the file's index follows the
        // code and nothing is pushed before it.
        const int f = file_index(e.name, e.field_loc);
        word(e.op);
        word(f < 0 ? 0 : f);
        return;
      }
      for (const ExprPtr& a : e.args) operand(*a);
      word(e.op);
      return;
  }
}

// file[key].field: the key goes on the stack, then the lookup code with the
// field to fetch. The file's primary key must be one field; the report gets
// that field (and the fetched one) even when its FIELDS did not name them.
void Compiler::lookup(const Expr& e) {
  // The key is emitted without an end marker because the lookup code that uses it follows in the
  // same expression.
  operand(*e.args[0]);
  const int file = file_index(e.name, e.loc);
  int fetched = -1;
  if (file >= 0 && files_[file].loaded) {
    FileInfo& f = files_[file];
    f.read = true;
    if (open_loops_.count(file))
      diag_.warning(e.loc, "a keyed lookup into " + f.name + " inside the FOR EACH over it moves that loop to the record found");
    const Dictionary& d = f.dict;
    if (d.indexes.empty()) {
      diag_.error(e.loc, f.name + " has no primary key to look records up by (" + f.where + ")");
    } else if (d.indexes[0][0] < 1 || (d.indexes[0].size() > 1 && d.indexes[0][1] >= 1)) {
      diag_.error(e.loc, "the primary key of " + f.name + " has more than one field; a keyed lookup needs a key of one field");
    } else {
      const FieldEntry* key = nullptr;
      for (const FieldEntry& fe : d.fields)
        if (fe.number == d.indexes[0][0]) key = &fe;
      if (key == nullptr) {
        diag_.error(e.loc, "the dictionary of " + f.name + " names a key field it does not have");
      } else {
        const std::string key_name(key->name, strnlen(key->name, sizeof key->name));
        // Called only to bring the key field into the file's list, so the result is not needed. If
        // the key is also the field to fetch, the next call finds it there and adds nothing.
        field_of(file, key_name, e.loc, true);
        fetched = field_of(file, e.field, e.field_loc, true);
      }
    }
  }
  word(static_cast<int>(Code::Lookup));
  if (fetched >= 0) {
    syms_[fetched].used = true;
    const bool array = is_array(syms_[fetched]);
    if (array && !e.field_subscript)
      diag_.error(e.field_loc, "`" + e.field + "' is an array; name one element, as in " + e.name + "[...]." + e.field + "[1]");
    if (!array && e.field_subscript)
      diag_.error(e.field_loc, "`" + e.field + "' is not an array; name it without a subscript");
  }
  // The field to fetch follows the lookup code in the same form as elsewhere in an expression: a
  // variable, or an element with its own closed subscript.
  if (e.field_subscript) {
    word(static_cast<int>(Code::Element));
    word(fetched < 0 ? 0 : fetched);
    if (fetched >= 0) element_subscript(syms_[fetched], *e.args[1]);
    else expression(*e.args[1]);
  } else {
    word(static_cast<int>(Code::Variable));
    word(fetched < 0 ? 0 : fetched);
  }
}
