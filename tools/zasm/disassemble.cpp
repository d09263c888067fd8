// disassemble: lists a compiled report as zasm text. The code is cut into
// items by the runtime's own code walk (statements, SELECT conditions,
// condition tree nodes, sort lists); words that no path reaches are
// listed as .word, so the listing assembles back to the same bytes.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "code_check.h"
#include "load_report.h"
#include "opcodes.h"
#include "zasm.h"

namespace {

// Turns the bytes of a compiled report into text: the tables are loaded, the code check marks each
// code word with a region, and a Lister prints tables and code. The Lister decodes the code twice
// with the same methods, first only to measure how long each item is, then to produce its text.
// Between the two passes the set of item starts becomes complete, which lets code indices be
// printed as labels. The decoding methods share a cursor that refuses to leave the code, so
// damaged code still gives a listing. Label lines are written last, because a label appears only
// where some reference asked for it.
std::string quote(const char* s) {
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
    switch (*p) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\f': out += "\\f"; break;
      default:
        // Bytes outside printable ASCII become two hex digits, so byte 0x07 is written as \x07 and
        // the listing stays plain ASCII whatever the report holds.
        if (*p < 0x20 || *p >= 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", *p);
          out += hex;
        } else {
          out += static_cast<char>(*p);
        }
    }
  }
  return out + "\"";
}

// Decides whether a name can stand in the listing without quotes. An empty name, the word none, a
// first character that could begin a number or one of the marks # @ . and any character besides
// letters, digits, _ $ and . all force quotes: total_1 passes, 1total and "my var" do not.
bool plain_name(const char* s) {
  if (!*s || std::strchr("0123456789#-+@.", s[0])) return false;
  if (std::strcmp(s, "none") == 0) return false;
  for (const char* p = s; *p; ++p)
    if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '$' || *p == '.')) return false;
  return s[std::strlen(s) - 1] != ':';
}

std::string name_text(const char* s) { return plain_name(s) ? std::string(s) : quote(s); }

// Holds references to the image and to the regions inside the check result, so both must outlive
// it. It serves one listing: the passes append to items_ and cutting_ is never set back.
class Lister {
 public:
  Lister(const ReportImage& im, const CodeCheck& check)
      : im_(im), v_(code_view(im)), regions_(check.regions) {}

  std::string run(const char* name, const CodeCheck& check) {
    // Has to come before any formatting, since target() can give labels only once all item starts
    // are known.
    cut_items();
    std::vector<std::string> code_text;
    // The code is formatted before anything is put out because formatting fills labels_. A jump
    // back from a later item must be known before the earlier item's label line is due.
    for (const Item& item : items_) code_text.push_back(format_item(item));
    std::string out = "; zasm listing of " + std::string(name) + "\n";
    if (!check.ok)
      out += "; code check failed at word " + std::to_string(check.position) + ": " + check.reason + "\n";
    // Only a magic that differs from 2256, the value a new ReportModel starts with, needs a line.
    if (im_.magic != 2256) out += ".magic " + std::to_string(im_.magic) + "\n";
    // This reference and the proc starts below also go through target(), so they too must be made
    // before the loop that prints the label lines.
    out += ".main " + target(im_.main_entry) + "\n\n";
    for (int i = 0; i < im_.file_count; ++i) {
      const FileSymbol& f = im_.files[i];
      out += "file " + name_text(f.name) + " path=#" + std::to_string(f.path_index) +
             " flags=" + std::to_string(f.flags) + " link=" + var_or_none(f.var_link) + "\n";
    }
    for (int i = 0; i < im_.var_count; ++i) {
      const VarSymbol& x = im_.vars[i];
      out += "var " + name_text(x.name) + " file=" + file(x.file) + " link=" + var_or_none(x.link) +
             " flags=" + flags(x.flags) + " type=" + type(x.type) + " len=" + std::to_string(x.length) +
             " esize=" + std::to_string(x.esize) + " elem=" + std::to_string(x.elements) +
             " total=" + var_or_none(x.total) + " sub=" + std::to_string(x.total_subscript) + "\n";
    }
    for (int i = 0; i < im_.proc_count; ++i)
      out += "proc " + name_text(im_.procs[i].name) + " start=" + target(im_.procs[i].start) + "\n";
    for (int i = 0; i < im_.string_count; ++i) out += "string " + quote(im_.strings[i]) + "\n";
    for (int i = 0; i < im_.constant_count; ++i) out += "const " + number(im_.constants[i]) + "\n";
    out += "\n";
    for (size_t k = 0; k < items_.size(); ++k) {
      if (labels_.count(items_[k].start)) out += "L" + std::to_string(items_[k].start) + ":\n";
      out += "    " + code_text[k] + "\n";
    }
    return out;
  }

 private:
  struct Item {
    int start;
    int length;
    CodeRegion region;
  };

  // ---- reading the code with bounds -----------------------------------------
  struct Cursor {
    int pos;
    bool ok = true;
  };
  // Reads one word and moves on. Outside the code it returns 0, leaves the position alone and
  // clears ok, which no later read sets again; callers may therefore read several operands in a
  // row and test ok once afterwards.
  int16_t take(Cursor& c) {
    if (c.pos < 0 || c.pos >= v_.size) {
      c.ok = false;
      return 0;
    }
    return v_.code[c.pos++];
  }

  // ---- cutting the code into items ------------------------------------------
  void cut_items() {
    for (int i = 0; i < v_.size;) {
      CodeRegion region = regions_[i];
      int length = 1;
      // The text of this pass is thrown away; the decoders run only to move the cursor. Using the
      // same decoders for both passes keeps the measured length and the printed operands in step.
      std::string scratch;
      Cursor c{i};
      switch (region) {
        case CodeRegion::Statement: statement(c, scratch); break;
        case CodeRegion::Expression: expression(c, scratch); break;
        case CodeRegion::TreeNode: tree_node(c, scratch); break;
        case CodeRegion::SortList: sort_list(c, scratch); break;
        case CodeRegion::None: c.pos = i + 1; break;
      }
      // An item that ran past the end of the code is not kept as decoded: its first word becomes a
      // single .word item and cutting resumes at the next word. A statement at 10 that ends at 14
      // gives length 4, and the next item starts at 14.
      if (c.ok && c.pos > i) length = c.pos - i;
      else region = CodeRegion::None;
      items_.push_back({i, length, region});
      starts_.insert(i);
      i += length;
    }
    cutting_ = false;
  }

  // Decodes an item a second time, now for its text. Items that did not decode in full were
  // already turned into single words, so the reads here stay within the code.
  std::string format_item(const Item& item) {
    std::string text;
    Cursor c{item.start};
    switch (item.region) {
      case CodeRegion::Statement: statement(c, text); break;
      case CodeRegion::Expression: text = ".expr"; expression(c, text); break;
      case CodeRegion::TreeNode: tree_node(c, text); break;
      case CodeRegion::SortList: sort_list(c, text); break;
      case CodeRegion::None: text = ".word " + std::to_string(v_.code[item.start]); break;
    }
    return text;
  }

  // ---- names of things --------------------------------------------------------
  // A code index as a label when an item starts there (once the items are cut).
  std::string target(int t) {
    // An index in the middle of an item or outside the code has no line to carry a label and stays
    // a number. Asking for a label also records it, so calling this has an effect on the listing.
    if (!cutting_ && starts_.count(t)) {
      labels_.insert(t);
      return "L" + std::to_string(t);
    }
    return std::to_string(t);
  }

  // Prints a table index by name only if that name is unique in the table. With two entries named
  // x at 2 and 5, both are printed as #2 and #5, since x would not tell which one is meant. An
  // index outside the table is printed as a bare number, without the #.
  template <class T>
  std::string table_ref(const T* table, int count, int i) {
    if (i < 0 || i >= count) return std::to_string(i);
    int same = 0;
    for (int k = 0; k < count; ++k)
      if (std::strcmp(table[k].name, table[i].name) == 0) ++same;
    if (same == 1 && plain_name(table[i].name)) return table[i].name;
    if (same == 1) return quote(table[i].name);
    return "#" + std::to_string(i);
  }
  std::string file(int i) { return table_ref(im_.files.get(), im_.file_count, i); }
  std::string var(int i) { return table_ref(im_.vars.get(), im_.var_count, i); }
  std::string var_or_none(int i) { return i == -1 ? "-1" : var(i); }

  // Unlike table_ref(), the first of several equal strings is still written out, and only the
  // later ones need an index: with "a", "b", "a" the references read "a", "b" and #2.
  std::string string_ref(int i) {
    if (i < 0 || i >= im_.string_count) return "#" + std::to_string(i);
    for (int k = 0; k < i; ++k)
      if (std::strcmp(im_.strings[k], im_.strings[i]) == 0) return "#" + std::to_string(i);
    return quote(im_.strings[i]);
  }

  static std::string number(double d) {
    char buf[40];
    // Seventeen significant digits are enough to bring back the same double, so 0.1 is printed as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
  }

  // Follows the same first-of-equals rule as string_ref(). A NaN goes by index, because its
  // printed form does not carry its bits.
  std::string constant_ref(int i) {
    if (i < 0 || i >= im_.constant_count || std::isnan(im_.constants[i])) return "#" + std::to_string(i);
    for (int k = 0; k < i; ++k)
      if (std::memcmp(&im_.constants[k], &im_.constants[i], sizeof(double)) == 0) return "#" + std::to_string(i);
    return number(im_.constants[i]);
  }

  // Letters come in the order of the table, not of the bits: 0x0003 gives bu. If any bit has no
  // letter, the whole value is printed as a number, so 0x0042 gives 66 and no bit is lost; zero
  // gives 0.
  static std::string flags(uint16_t f) {
    static const struct { char letter; uint16_t bit; } kLetters[] = {
        {'b', 0x0002}, {'w', 0x0100}, {'u', 0x0001}, {'k', 0x0200}, {'i', 0x0400},
        {'t', 0x0004}, {'r', 0x0008}, {'c', 0x0080}, {'a', 0x0010}, {'m', 0x0020}};
    std::string s;
    uint16_t rest = f;
    for (const auto& l : kLetters)
      if (f & l.bit) {
        s += l.letter;
        rest = static_cast<uint16_t>(rest & ~l.bit);
      }
    if (rest != 0 || s.empty()) return std::to_string(f);
    return s;
  }

  static std::string type(int t) {
    static const char* kTypes[] = {"none", "char", "integer", "real", "date", "money", "boolean", "string", "time", "long"};
    return t >= 0 && t <= 9 ? kTypes[t] : std::to_string(t);
  }

  // ---- code items -------------------------------------------------------------

  void expression(Cursor& c, std::string& out) {
    out += " (";
    for (;;) {
      int16_t w = take(c);
      if (!c.ok) return;
      if (w == static_cast<int16_t>(Code::End)) {
        out += " )";
        return;
      }
      // A stop word ends the expression as well, but is spelled out so that it can be told from an
      // ordinary end.
      if (w == kCodeStop) {
        out += " stop )";
        return;
      }
      const CodeInfo* info = code_info(w);
      // An unknown word is kept as a number and taken to have no operand; decoding goes on with
      // the very next word.
      if (info == nullptr) {
        out += " " + std::to_string(w);
        continue;
      }
      out += std::string(" ") + info->mnemonic;
      switch (info->operand) {
        case CodeOperand::None: break;
        case CodeOperand::Constant: out += " " + constant_ref(take(c)); break;
        case CodeOperand::Var: out += " " + var(take(c)); break;
        case CodeOperand::VarSubscript:
          out += " " + var(take(c));
          expression(c, out);
          if (!c.ok) return;
          break;
        case CodeOperand::String: out += " " + string_ref(take(c)); break;
        case CodeOperand::File: out += " " + file(take(c)); break;
        case CodeOperand::Lookup: {
          // The word after a lookup says what follows: a variable has one index, an element has an
          // index and a subscript expression, and any other kind has nothing more.
          int16_t kind = take(c);
          if (kind == static_cast<int16_t>(Code::Variable)) {
            out += " var " + var(take(c));
          } else if (kind == static_cast<int16_t>(Code::Element)) {
            out += " elem " + var(take(c));
            expression(c, out);
            if (!c.ok) return;
          } else {
            out += " " + std::to_string(kind);
          }
          break;
        }
      }
    }
  }

  // An operator node takes three words, the operator and the code indices of its two children; a
  // leaf takes two. Any other word becomes an item of its own, one word long. The text is
  // assigned, not appended.
  void tree_node(Cursor& c, std::string& out) {
    int16_t op = take(c);
    if (is_tree_operator(op)) {
      int16_t left = take(c), right = take(c);
      out = std::string(".node ") + code_info(op)->mnemonic + " " + target(left) + " " + target(right);
    } else if (op == static_cast<int16_t>(Code::Constant)) {
      out = ".leaf const " + constant_ref(take(c));
    } else if (op == static_cast<int16_t>(Code::Variable)) {
      out = ".leaf var " + var(take(c));
    } else if (op == static_cast<int16_t>(Code::String)) {
      out = ".leaf str " + string_ref(take(c));
    } else {
      out = ".word " + std::to_string(op);
    }
  }

  // Reads entries of kind, variable index, a subscript expression for elements only, and order,
  // until the end mark, which belongs to the item. An unknown kind is read like a plain variable.
  void sort_list(Cursor& c, std::string& out) {
    out = ".sort";
    for (;;) {
      int16_t kind = take(c);
      if (!c.ok || kind == kSortEnd) return;
      if (kind == static_cast<int16_t>(Code::Variable)) out += " var";
      else if (kind == static_cast<int16_t>(Code::Element)) out += " elem";
      else out += " " + std::to_string(kind);
      out += " " + var(take(c));
      if (kind == static_cast<int16_t>(Code::Element)) expression(c, out);
      int16_t order = take(c);
      out += order == kSortAscending ? " asc" : order == kSortDescending ? " desc" : " " + std::to_string(order);
      if (!c.ok) return;
    }
  }

  // Shared by the Check and Break layouts. Only a break on fields has a count and a field list
  // after its three fixed words; the page and report kinds stop there.
  void break_operands(Cursor& c, std::string& out) {
    out += " " + target(take(c));
    int16_t when = take(c), what = take(c);
    out += when == kBreakStart ? " start" : when == kBreakEnd ? " end" : " " + std::to_string(when);
    out += what == kBreakFields ? " fields" : what == kBreakPage ? " page" : what == kBreakReport ? " report"
                                                                                             : " " + std::to_string(what);
    if (what != kBreakFields || !c.ok) return;
    int16_t count = take(c);
    // Testing ok ends the loop when the count promises more fields than the code has words. A
    // count of zero or less gives no fields.
    for (int i = 0; i < count && c.ok; ++i) {
      int16_t item = take(c);
      int16_t index = take(c);
      if (item == static_cast<int16_t>(Code::Variable)) {
        out += " var " + var(index);
      } else {
        out += (item == static_cast<int16_t>(Code::Element) ? " elem " : " " + std::to_string(item) + " ") + var(index);
        expression(c, out);
      }
    }
  }

  // Each statement begins with its opcode and its line number, and the layout found for the opcode
  // decides how the rest is read. An unknown opcode still uses up both words and prints both, so
  // nothing is dropped from the listing.
  void statement(Cursor& c, std::string& out) {
    int16_t opcode = take(c);
    int16_t line = take(c);
    const StatementInfo* info = statement_info(opcode);
    if (info == nullptr) {
      out = ".word " + std::to_string(opcode) + " " + std::to_string(line) + "    ; not a statement";
      return;
    }
    out = std::string(info->mnemonic) + " @" + std::to_string(line);
    switch (info->layout) {
      case Layout::Simple:
        // The operand string works as a small pattern, one letter per operand: FE would read one
        // file index and then an expression up to its end. Reading stops early once the code has
        // run out.
        for (const char* o = info->operands; *o && c.ok; ++o) {
          switch (*o) {
            case 'T': out += " " + target(take(c)); break;
            case 'F': out += " " + file(take(c)); break;
            case 'V': out += " " + var(take(c)); break;
            case 'W': {
              int16_t w = take(c);
              std::string text = std::to_string(w);
              for (const SettingInfo& s : kSettings)
                if (s.code == w) text = s.mnemonic;
              out += " " + text;
              break;
            }
            case 'E': expression(c, out); break;
          }
        }
        break;
      case Layout::Print: {
        int16_t kind = take(c);
        const PrintKindInfo* k = print_kind_info(kind);
        out += " " + (k ? std::string(k->mnemonic) : std::to_string(kind));
        // The print kind alone fixes how many expressions follow; the code holds no count for
        // them.
        for (int i = 0; i < print_expression_count(kind) && c.ok; ++i) expression(c, out);
        break;
      }
      case Layout::Check: {
        int16_t f = take(c);
        int16_t w1 = take(c), w2 = take(c);
        out += " " + file(f) + " " + std::to_string(w1) + " " + std::to_string(w2);
        break_operands(c, out);
        break;
      }
      case Layout::Break: break_operands(c, out); break;
      case Layout::Select: {
        int16_t mode = take(c);
        out += mode == kSelectAll ? " all" : mode == 1 ? " first" : " " + std::to_string(mode);
        out += " " + file(take(c));
        out += " " + target(take(c));
        // Zero is printed as 0 and not passed to target(), which would turn it into L0 whenever an
        // item starts at index 0. With these three words a Select is always eight words long.
        for (int i = 0; i < 3; ++i) {
          int16_t w = take(c);
          out += " " + (w == 0 ? std::string("0") : target(w));
        }
        break;
      }
    }
  }

  const ReportImage& im_;
  CodeView v_;
  const std::vector<CodeRegion>& regions_;
  std::vector<Item> items_;
  std::set<int> starts_;
  std::set<int> labels_;
  // While true, target() returns plain numbers, as starts_ is still being filled.
  bool cutting_ = true;
};

}  // namespace

// *text is written only on success, and *error is left to the loader. A failed code check does not
// make the result false; it only reaches the listing through the CodeCheck passed on.
bool disassemble(const std::vector<uint8_t>& bytes, const char* name, std::string* text, std::string* error) {
  ReportImage image;
  if (!load_report_tables(bytes.data(), bytes.size(), name, image, error)) return false;
  CodeCheck check = check_report_code(code_view(image), image.main_entry);
  Lister lister(image, check);
  *text = lister.run(name, check);
  return true;
}
