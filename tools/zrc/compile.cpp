// compile: the passes of one compilation (parse, declarations, code,
// warnings) and the finished model: the FILE entries with their field
// chains, the pseudo-files of parameters and variables, procedures, strings
// and constants.
#include "compile.h"

#include <algorithm>
#include <cstring>

#include "compiler.h"
#include "lexer.h"
#include "opcodes.h"
#include "parser.h"

namespace {

constexpr size_t kMaxWords = 32767;  // code indexes and table counts are 16-bit

// Flag bits of a VAR entry.
constexpr uint16_t kSummed = 0x0002, kResetTotal = 0x0004, kRunningTotal = 0x0008, kArrayFlag = 0x0010;

}  // namespace

// Declarations come before code, since the code refers to their symbols. Code for the main part is
// made first because the model's entry point is index 0. Warnings follow the code passes, whose
// marks they read, and are given even when errors make finish refuse the model.
bool Compiler::run(const Program& p, ReportModel* model) {
  declare_files(p);
  declare_variables(p);
  declare_totals(p);
  declare_blocks(p);
  find_selections(p.main);
  for (const BlockDecl& b : p.blocks) find_selections(b.body);
  // MAIN: the headings, footings and control breaks are recorded first, then
  // the main program; the procedures follow its End of code.
  registrations(p);
  block(p.main);
  stmt_start(static_cast<int>(Op::EndOfCode), p.last_line);
  for (const BlockDecl& b : p.blocks) {
    if (b.kind != BlockKind::Procedure) continue;
    auto it = procs_.find(b.name);
    // Only the declaration whose place was recorded under this name gets the code, so the label is
    // placed once.
    if (it == procs_.end() || proc_locs_[b.name].line != b.name_loc.line ||
        proc_locs_[b.name].column != b.name_loc.column)
      continue;  // a second procedure of the same name: reported
    place(it->second);
    block(b.body);
    // A Return closes each body, so that a procedure cannot run on into the next one. It carries
    // the line of the END, or the block's own line when none is known.
    stmt_start(static_cast<int>(Op::Return), b.end_line ? b.end_line : b.loc.line);
  }
  warnings(p);
  return finish(model);
}

void Compiler::warnings(const Program& p) {
  // A variable that is set but not used gets no warning.
  for (const Symbol& s : syms_) {
    if (s.kind == Symbol::Variable && !s.set && s.used)
      diag_.warning(s.loc, "variable `" + s.name + "' is used but never set");
    else if (s.kind == Symbol::Variable && !s.set && !s.used)
      diag_.warning(s.loc, "variable `" + s.name + "' is never set or used");
    else if (s.kind == Symbol::Total && !s.used)
      diag_.warning(s.loc, "total `" + s.name + "' is never printed or used");
  }
  for (const BlockDecl& b : p.blocks) {
    if (b.kind != BlockKind::GroupHeading && b.kind != BlockKind::GroupFooting) continue;
    for (const ExprPtr& w : b.watch) {
      // Names that do not resolve and watches that are not file fields are passed over. The first
      // field found settles the block, so a heading or footing gets at most one of these warnings.
      const int v = resolve(*w, true);
      if (v < 0 || syms_[v].kind != Symbol::Field) continue;
      const FileInfo& f = files_[syms_[v].file];
      if (!f.read)
        diag_.warning(w->loc, "`" + w->name + "' is a field of " + f.name +
                                  ", which the report never reads (no FOR EACH, OPEN, READ or SELECT FIRST of it)");
      break;
    }
  }
  for (const auto& [name, label] : proc_order_)
    if (!called_.count(name)) diag_.warning(proc_locs_[name], "procedure `" + name + "' is never called");
  for (const FileInfo& f : files_)
    if (f.update && !f.changed)
      diag_.warning(f.loc, f.name + " is declared FOR UPDATE but never changed; it stays locked while the report runs");
}

bool Compiler::finish(ReportModel* model) {
  // Checked before the narrowing to int16_t further down, which would otherwise wrap. The 2 stands
  // for the pseudo-files of parameters and variables added below.
  if (code_.size() > kMaxWords || syms_.size() > kMaxWords || strings_.size() > kMaxWords ||
      constants_.size() > kMaxWords || files_.size() + 2 > kMaxWords) {
    diag_.error({1, 1, 1}, "the report is too large to compile: its code or tables pass 32767 entries");
    return false;
  }
  if (diag_.errors() > 0) return false;
  // Jumps are filled in now that the labels are placed: a fixup at 12 whose label stands at 40
  // puts 40 into code word 12. A label that was not placed gives 0.
  for (const Fixup& f : fixups_) code_[f.at] = static_cast<int16_t>(labels_[f.label] < 0 ? 0 : labels_[f.label]);

  // Built in a local model and moved out at the end, so the caller's model is untouched when
  // finish refuses.
  ReportModel m;
  m.code = code_;
  m.main_entry = 0;
  // The pseudo-files follow the real ones: with two declared files, parameters are file 2 and
  // variables file 3. The push order below must match these numbers.
  parm_file_ = static_cast<int>(files_.size());
  var_file_ = parm_file_ + 1;
  for (size_t i = 0; i < files_.size(); ++i) {
    ModelFile f;
    f.name = files_[i].name;
    f.path_index = static_cast<int16_t>(path_strings_[i]);
    f.flags = files_[i].update ? 1 | 4 : 0;
    m.files.push_back(f);
  }
  const int empty = string_index("");
  m.files.push_back({"_parmf", static_cast<int16_t>(empty), 0, -1});
  m.files.push_back({"_varf", static_cast<int16_t>(empty), 0, -1});
  std::vector<int> last(m.files.size(), -1);
  // One entry is made per symbol in the same order, so an index into syms_ is also an index into
  // m.vars; total_of depends on this.
  for (const Symbol& s : syms_) {
    ModelVar v;
    v.name = s.name;
    v.type = static_cast<int16_t>(s.type);
    v.elements = static_cast<int16_t>(s.elements);
    switch (s.kind) {
      case Symbol::Field: {
        v.file = static_cast<int16_t>(s.file);
        // Lengths come from the file's dictionary. Its names may fill their array without an
        // ending zero, hence the bounded length.
        for (const FieldEntry& e : files_[s.file].dict.fields)
          if (s.name == std::string(e.name, strnlen(e.name, sizeof e.name))) {
            v.length = static_cast<int16_t>(e.length);
            v.esize = static_cast<int16_t>(e.element_size);
            break;
          }
        if (s.elements > 1) v.flags |= kArrayFlag;
        break;
      }
      case Symbol::Parameter:
        v.file = static_cast<int16_t>(parm_file_);
        v.type = 0;
        v.elements = 1;
        break;
      case Symbol::Variable: v.file = static_cast<int16_t>(var_file_); break;
      // A total lives beside the variables as a single 8-byte value; total and total_subscript say
      // what it sums.
      case Symbol::Total:
        v.file = static_cast<int16_t>(var_file_);
        v.flags = s.running ? kRunningTotal : kResetTotal;
        v.total = static_cast<int16_t>(s.total_of);
        v.total_subscript = static_cast<int16_t>(s.total_sub);
        v.elements = 1;
        v.length = 8;
        v.esize = 8;
        break;
    }
    m.vars.push_back(v);
  }
  // A second pass, because the field's entry must exist before it can be marked. Totals of
  // variables mark nothing.
  for (const Symbol& s : syms_)
    if (s.kind == Symbol::Total && s.total_of >= 0 && syms_[s.total_of].kind == Symbol::Field)
      m.vars[s.total_of].flags |= kSummed;
  // Chains: each file's entries in the order they were made.
  for (size_t i = 0; i < m.vars.size(); ++i) {
    const int f = m.vars[i].file;
    // The file points to its first entry and each entry to the next. Entries 0, 2 and 5 of one
    // file give var_link 0, then links 2 and 5; last holds the tail of each chain.
    if (last[f] < 0) m.files[f].var_link = static_cast<int16_t>(i);
    else m.vars[last[f]].link = static_cast<int16_t>(i);
    last[f] = static_cast<int>(i);
  }
  for (const auto& [name, label] : proc_order_) m.procs.push_back({name, static_cast<int16_t>(labels_[label])});
  m.strings = strings_;
  m.constants = constants_;
  *model = std::move(m);
  return true;
}

// Errors in the lexer or parser do not stop the later passes, so one run can report faults from
// each of them; finish then makes no model.
bool compile_report(const std::string& source, const DictionaryLoader& load, ReportModel* model, Diagnostics* diag) {
  const std::vector<Token> tokens = lex(source, *diag);
  const Program program = parse_report(tokens, *diag);
  Compiler c(load, *diag);
  const bool ok = c.run(program, model);
  return ok && diag->errors() == 0;
}
