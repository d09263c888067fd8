// assemble: turns zasm text into a ReportModel. Two passes: the first
// collects the table declarations (so names and explicit strings and
// constants have their indexes), the second lays out the code, resolves
// names and interns inline strings and constants; labels are patched last.
#include "zasm.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "opcodes.h"

namespace {

// Translates assembler text into the tables and 16-bit code words of a ReportModel. Each line is
// cut into tokens once; the Assembler then walks the stored lines by pointer, first to give files,
// variables, procs, strings and constants their indexes, then to fill in their keys and append
// code. Operands become table indexes at once, while jump targets wait in a fixup list until all
// labels are known. An error anywhere is thrown as a Failure carrying the current line number and
// caught in run, so the caller's model is assigned only after a complete success.
struct Token {
  std::string text;
  bool quoted = false;
  std::string key;  // for key=value tokens
  bool has_key = false;
};

// Wraps what is left after a # or @ prefix has been cut off, so that word() can parse it and quote
// it in its error.
Token bare(const std::string& text) {
  Token t;
  t.text = text;
  return t;
}

// One source line with its leading labels already split off; number counts from 1 and serves the
// error messages.
struct Line {
  int number;
  std::vector<std::string> labels;
  std::vector<Token> tokens;
};

struct Failure {
  std::string message;
};

// Expects i on the character after the backslash, which the caller has checked to exist, and
// leaves i behind the whole escape. False means an unknown or incomplete escape.
bool parse_escape(const std::string& s, size_t& i, std::string& out) {
  char c = s[i++];
  switch (c) {
    case 'n': out += '\n'; return true;
    case 't': out += '\t'; return true;
    case 'r': out += '\r'; return true;
    case 'f': out += '\f'; return true;
    case '\\': out += '\\'; return true;
    case '"': out += '"'; return true;
    // The escape has a fixed width of two characters: \x41 gives A, and \x414 gives A followed by
    // the digit 4. With \x4g strtol stops at the g, so the escape is refused.
    case 'x': {
      if (i + 2 > s.size()) return false;
      char hex[3] = {s[i], s[i + 1], 0};
      char* end;
      long v = std::strtol(hex, &end, 16);
      if (*end != 0) return false;
      out += static_cast<char>(v);
      i += 2;
      return true;
    }
    default: return false;
  }
}

// Splits one line into tokens; returns an error text or empty.
std::string tokenize(const std::string& s, std::vector<Token>& tokens) {
  size_t i = 0;
  // Starts on the opening quote and leaves i behind the closing one. It serves both a token that
  // is a string and the value in key="text"; a non-empty result is the error.
  auto quoted = [&](std::string& out) -> std::string {
    ++i;  // opening quote
    while (i < s.size() && s[i] != '"') {
      if (s[i] == '\\') {
        ++i;
        if (i >= s.size() || !parse_escape(s, i, out)) return "bad escape in string";
      } else {
        out += s[i++];
      }
    }
    if (i >= s.size()) return "unterminated string";
    ++i;
    return "";
  };
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    // A semicolon inside a string never gets here, because quoted() consumes the string whole.
    if (c == ';') break;
    Token t;
    if (c == '(' || c == ')') {
      t.text = std::string(1, c);
      ++i;
    } else if (c == '"') {
      t.quoted = true;
      std::string e = quoted(t.text);
      if (!e.empty()) return e;
    } else {
      size_t start = i;
      // strchr finds the terminator too: a zero byte belongs to the word,
      // or the scan would stop on it for ever.
      while (i < s.size() && (s[i] == '\0' || !std::strchr(" \t\r();\"", s[i]))) ++i;
      t.text = s.substr(start, i - start);
      // The first = splits the word, so path=a=b has key path and text a=b. A word that begins
      // with = has no key and stays a plain token.
      size_t eq = t.text.find('=');
      if (eq != std::string::npos && eq > 0) {
        t.has_key = true;
        t.key = t.text.substr(0, eq);
        t.text = t.text.substr(eq + 1);
        // The word scan stops at a quote, so path="a b" arrives here as path= with i on the quote;
        // the string then becomes the value.
        if (t.text.empty() && i < s.size() && s[i] == '"') {
          t.quoted = true;
          std::string e = quoted(t.text);
          if (!e.empty()) return e;
        }
      }
    }
    tokens.push_back(t);
  }
  return "";
}

// Accepts the whole text or nothing: empty text, trailing characters and overflow all give
// nullopt, which many callers take to mean a name. Base 0 reads 0x10 as 16 and 010 as 8.
std::optional<long> parse_long(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end;
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != 0 || errno != 0) return std::nullopt;
  return v;
}

// Good for one run: the tables, labels and fixups pile up in the members and are not cleared.
class Assembler {
 public:
  bool run(const std::string& text, ReportModel* out, std::string* error) {
    try {
      read_lines(text);
      first_pass();
      second_pass();
    } catch (const Failure& f) {
      *error = f.message;
      return false;
    }
    *out = m_;
    return true;
  }

 private:
  // Reports line_no_, so each step sets that before it can fail. Callers rely on it not returning:
  // several use an iterator right after the check that calls it.
  [[noreturn]] void fail(const std::string& message) {
    throw Failure{"line " + std::to_string(line_no_) + ": " + message};
  }

  void read_lines(const std::string& text) {
    size_t pos = 0;
    int n = 0;
    while (pos <= text.size()) {
      size_t nl = text.find('\n', pos);
      if (nl == std::string::npos) nl = text.size();
      std::string s = text.substr(pos, nl - pos);
      pos = nl + 1;
      line_no_ = ++n;
      Line line{n, {}, {}};
      std::string e = tokenize(s, line.tokens);
      if (!e.empty()) fail(e);
      // A loop, so one line may carry several labels. A quoted token, a key=value token or a lone
      // colon is not a label.
      while (!line.tokens.empty() && !line.tokens[0].quoted && !line.tokens[0].has_key &&
             line.tokens[0].text.size() > 1 && line.tokens[0].text.back() == ':') {
        line.labels.push_back(line.tokens[0].text.substr(0, line.tokens[0].text.size() - 1));
        line.tokens.erase(line.tokens.begin());
      }
      // A line with labels alone must be kept, since it still marks a place in the code. Dropping
      // blank lines does not disturb the numbering, as n has counted them already.
      if (!line.labels.empty() || !line.tokens.empty()) lines_.push_back(line);
      // Ends the scan after the piece that has no newline behind it; for text ending in a newline
      // that piece is empty and was dropped above.
      if (nl == text.size()) break;
    }
  }

  // ---- first pass: declarations -------------------------------------------

  struct Pending {
    // A declaration whose table entry exists but whose keys are still unread. The keys wait for
    // the second pass because they may name something declared further down.
    const Line* line;
    int index;
  };

  void check_name(const std::string& name) {
    if (name.size() > 16) fail("name longer than 16 characters: " + name);
  }

  // Keeps pointers into lines_, so that vector must be complete before this runs and must not grow
  // afterwards.
  void first_pass() {
    int current_file = -1;
    for (const Line& line : lines_) {
      line_no_ = line.number;
      // Labels alone on a line go with the code, where they are bound to the next word emitted.
      if (line.tokens.empty()) {
        code_lines_.push_back(&line);
        continue;
      }
      const Token& head = line.tokens[0];
      // A quoted first token must not pass for a keyword. It falls through to the code lines, and
      // code_line refuses it.
      const std::string kw = head.quoted ? std::string() : head.text;
      bool declaration = kw == "file" || kw == "var" || kw == "proc" || kw == "string" || kw == "const" ||
                         kw == ".magic" || kw == ".main";
      // Labels are bound in code_line, which declarations do not reach, so a label here would be
      // lost without a word.
      if (declaration && !line.labels.empty()) fail("a label must stand before code, not before " + kw);
      if (kw == "file") {
        if (line.tokens.size() < 2 || line.tokens[1].has_key) fail("file needs a name");
        ModelFile f;
        f.name = line.tokens[1].text;
        check_name(f.name);
        current_file = static_cast<int>(m_.files.size());
        add_name(file_names_, f.name, current_file);
        m_.files.push_back(f);
        file_lines_.push_back({&line, current_file});
      } else if (kw == "var") {
        if (line.tokens.size() < 2 || line.tokens[1].has_key) fail("var needs a name");
        ModelVar v;
        v.name = line.tokens[1].text;
        check_name(v.name);
        int index = static_cast<int>(m_.vars.size());
        add_name(var_names_, v.name, index);
        // A variable declared before any file line is put in file 0; a file= key can still move it
        // in the second pass.
        v.file = static_cast<int16_t>(current_file < 0 ? 0 : current_file);
        m_.vars.push_back(v);
        var_lines_.push_back({&line, index});
      } else if (kw == "proc") {
        if (line.tokens.size() < 2 || line.tokens[1].has_key) fail("proc needs a name");
        ModelProc p;
        p.name = line.tokens[1].text;
        check_name(p.name);
        proc_lines_.push_back({&line, static_cast<int>(m_.procs.size())});
        m_.procs.push_back(p);
      } else if (kw == "string") {
        if (line.tokens.size() != 2 || !line.tokens[1].quoted) fail("string needs one quoted text");
        check_text(line.tokens[1].text);
        // Declared strings are appended without looking for an equal one, so that #n means the nth
        // declaration counted from 0, even with duplicates.
        m_.strings.push_back(line.tokens[1].text);
      } else if (kw == "const") {
        if (line.tokens.size() != 2) fail("const needs one number");
        m_.constants.push_back(number(line.tokens[1]));
      } else if (kw == ".magic") {
        if (line.tokens.size() != 2) fail(".magic needs one number");
        m_.magic = word(line.tokens[1]);
      } else if (kw == ".main") {
        if (line.tokens.size() != 2) fail(".main needs a label or code index");
        // Only remembered here, because its label has no position until the code is laid out. A
        // later .main replaces an earlier one.
        main_line_ = &line;
      } else {
        code_lines_.push_back(&line);
      }
    }
  }

  // Duplicate names are allowed as long as nobody refers to them by name: both entries stay in the
  // table, and the -1 makes ref() refuse the name.
  void add_name(std::map<std::string, int>& names, const std::string& name, int index) {
    auto it = names.find(name);
    if (it == names.end()) names[name] = index;
    else it->second = -1;  // ambiguous: refer to it by #index
  }

  void check_text(const std::string& s) {
    // Runs on the text after escapes are resolved, so a zero byte written as \x00 is caught as
    // well.
    if (s.find('\0') != std::string::npos) fail("string contains a zero byte");
    if (s.size() > 32766) fail("string too long");
  }

  double number(const Token& t) {
    char* end;
    double d = std::strtod(t.text.c_str(), &end);
    if (t.text.empty() || *end != 0) fail("not a number: " + t.text);
    return d;
  }

  // Takes signed and unsigned spellings of the same 16 bits: -1, 65535 and 0xFFFF all give the
  // word -1. Numbers outside -32768 to 65535 are refused.
  int16_t word(const Token& t) {
    auto v = parse_long(t.text);
    if (!v || *v < -32768 || *v > 65535) fail("not a 16-bit word: " + t.text);
    return static_cast<int16_t>(static_cast<uint16_t>(*v & 0xFFFF));
  }

  // ---- second pass: tables and code ---------------------------------------

  void second_pass() {
    // The order matters: var_decl settles which file a variable belongs to and which links were
    // given, and chain_fields needs both. Code comes before procs and the main entry because these
    // look labels up at once.
    for (const Pending& p : file_lines_) file_decl(p);
    for (const Pending& p : var_lines_) var_decl(p);
    chain_fields();
    for (const Line* line : code_lines_) code_line(*line);
    for (const Pending& p : proc_lines_) proc_decl(p);
    if (main_line_) {
      line_no_ = main_line_->number;
      m_.main_entry = target_value(main_line_->tokens[1]);
    } else {
      // Without a .main line the report starts at the label main, or at word 0 when there is no
      // such label.
      auto it = labels_.find("main");
      m_.main_entry = static_cast<int16_t>(it == labels_.end() ? 0 : it->second);
    }
    // All code is laid out now, so a jump may have named a label defined further down. Each fixup
    // restores its own line number for the error message.
    for (const Fixup& f : fixups_) {
      line_no_ = f.line;
      auto it = labels_.find(f.label);
      if (it == labels_.end()) fail("undefined label: " + f.label);
      m_.code[f.at] = static_cast<int16_t>(it->second);
    }
    // Labels were narrowed to 16 bits above. A label is at most the code size, so this limit also
    // guarantees that none of them was cut.
    if (m_.code.size() > 32767) fail("more than 32767 code words");
  }

  void file_decl(const Pending& p) {
    line_no_ = p.line->number;
    // The reference stays valid because the file table gets no new entries in the second pass.
    ModelFile& f = m_.files[p.index];
    bool has_path = false;
    for (size_t i = 2; i < p.line->tokens.size(); ++i) {
      const Token& t = p.line->tokens[i];
      if (!t.has_key) fail("expected key=value: " + t.text);
      if (t.key == "path") {
        f.path_index = string_ref(t);
        has_path = true;
      } else if (t.key == "flags") {
        f.flags = static_cast<uint8_t>(word(t));
      } else if (t.key == "link") {
        f.var_link = var_ref_or_none(t);
        // Noted even for link=none, so that chain_fields does not replace a link that was left out
        // on purpose.
        explicit_file_links_.push_back(p.index);
      } else {
        fail("unknown file key: " + t.key);
      }
    }
    if (!has_path) f.path_index = intern_string("");
  }

  void var_decl(const Pending& p) {
    line_no_ = p.line->number;
    ModelVar& v = m_.vars[p.index];
    for (size_t i = 2; i < p.line->tokens.size(); ++i) {
      const Token& t = p.line->tokens[i];
      if (!t.has_key) fail("expected key=value: " + t.text);
      // Changes the variable's owner, and with it the chain it joins in chain_fields.
      if (t.key == "file") v.file = static_cast<int16_t>(ref(t, file_names_, "file"));
      else if (t.key == "type") v.type = type_code(t);
      else if (t.key == "len") v.length = word(t);
      else if (t.key == "esize") v.esize = word(t);
      else if (t.key == "elem") v.elements = word(t);
      else if (t.key == "flags") v.flags = flags_word(t);
      else if (t.key == "total") v.total = var_ref_or_none(t);
      else if (t.key == "sub") v.total_subscript = word(t);
      else if (t.key == "link") {
        v.link = var_ref_or_none(t);
        explicit_var_links_.push_back(p.index);
      } else fail("unknown var key: " + t.key);
    }
  }

  // Fields without an explicit link= are chained in declaration order within
  // their file; a file without link= starts at its first declared field.
  void chain_fields() {
    auto explicit_var = [&](int i) {
      for (int e : explicit_var_links_)
        if (e == i) return true;
      return false;
    };
    auto explicit_file = [&](int i) {
      for (int e : explicit_file_links_)
        if (e == i) return true;
      return false;
    };
    // Say file 0 owns variables 0, 2 and 3, and 2 has its own link=. The file then points to 0,
    // variable 0 links to 2, variable 2 keeps what it was given, and 3 keeps its initial link as
    // the last one.
    for (size_t f = 0; f < m_.files.size(); ++f) {
      int previous = -1;
      for (size_t v = 0; v < m_.vars.size(); ++v) {
        if (m_.vars[v].file != static_cast<int16_t>(f)) continue;
        if (previous < 0) {
          if (!explicit_file(static_cast<int>(f))) m_.files[f].var_link = static_cast<int16_t>(v);
        } else if (!explicit_var(previous)) {
          m_.vars[previous].link = static_cast<int16_t>(v);
        }
        // Moves on even when the previous link was explicit, so the automatic chaining resumes
        // from this field.
        previous = static_cast<int>(v);
      }
    }
  }

  void proc_decl(const Pending& p) {
    line_no_ = p.line->number;
    ModelProc& proc = m_.procs[p.index];
    // Without start= a proc begins at the label that bears its own name.
    Token start{proc.name, false, "", false};
    for (size_t i = 2; i < p.line->tokens.size(); ++i) {
      const Token& t = p.line->tokens[i];
      if (t.has_key && t.key == "start") start = t;
      else fail("unknown proc key: " + t.key + t.text);
    }
    proc.start = target_value(start);
  }

  // Looks the label up at once, so it may be called only after the code lines are done;
  // emit_target is the counterpart for use while code is being laid out.
  int16_t target_value(const Token& t) {
    if (auto v = parse_long(t.text)) return static_cast<int16_t>(*v);
    auto it = labels_.find(t.text);
    if (it == labels_.end()) fail("undefined label: " + t.text);
    return static_cast<int16_t>(it->second);
  }

  // The position in the list is the code, so date gives 4. The order must not change; other text
  // has to be a number.
  int16_t type_code(const Token& t) {
    static const char* kTypes[] = {"none", "char", "integer", "real", "date", "money", "boolean", "string", "time", "long"};
    for (int i = 0; i < 10; ++i)
      if (t.text == kTypes[i]) return static_cast<int16_t>(i);
    return word(t);
  }

  // A number is taken as the whole flag word; otherwise each letter adds its bit. For example ku
  // gives 0x0200 | 0x0001 = 0x0201, and the order or repetition of letters makes no difference.
  uint16_t flags_word(const Token& t) {
    if (auto v = parse_long(t.text)) return static_cast<uint16_t>(*v);
    static const struct { char letter; uint16_t bit; } kLetters[] = {
        {'b', 0x0002}, {'w', 0x0100}, {'u', 0x0001}, {'k', 0x0200}, {'i', 0x0400},
        {'t', 0x0004}, {'r', 0x0008}, {'c', 0x0080}, {'a', 0x0010}, {'m', 0x0020}};
    uint16_t flags = 0;
    for (char c : t.text) {
      bool found = false;
      for (const auto& l : kLetters)
        if (l.letter == c) { flags |= l.bit; found = true; }
      if (!found) fail(std::string("unknown flag letter: ") + c);
    }
    return flags;
  }

  // A table reference: #index, a plain number, or a declared name.
  int ref(const Token& t, const std::map<std::string, int>& names, const char* what) {
    // Quoting forces a name: "3" in quotes looks for something called 3, while 3 or #3 is the
    // table index.
    if (!t.quoted) {
      if (!t.text.empty() && t.text[0] == '#') return word(bare(t.text.substr(1)));
      if (auto v = parse_long(t.text)) return static_cast<int>(*v);
    }
    auto it = names.find(t.text);
    if (it == names.end()) fail(std::string("unknown ") + what + ": " + t.text);
    if (it->second < 0) fail(std::string("ambiguous ") + what + " name (use #index): " + t.text);
    return it->second;
  }

  int16_t var_ref_or_none(const Token& t) {
    // Quoted, "-1" and "none" are names (the listing quotes such names).
    if (!t.quoted && (t.text == "-1" || t.text == "none")) return -1;
    return static_cast<int16_t>(ref(t, var_names_, "var"));
  }

  // Returns the first entry with the same text, declared or interned earlier, and otherwise
  // appends. Declared strings are all in place by the second pass, so additions never shift their
  // indexes.
  int16_t intern_string(const std::string& s) {
    check_text(s);
    for (size_t i = 0; i < m_.strings.size(); ++i)
      if (m_.strings[i] == s) return static_cast<int16_t>(i);
    m_.strings.push_back(s);
    return static_cast<int16_t>(m_.strings.size() - 1);
  }

  int16_t intern_constant(double d) {
    // Compares bits rather than values: 0.0 and -0.0 get separate entries, and a NaN finds itself
    // again, which == would not allow.
    for (size_t i = 0; i < m_.constants.size(); ++i)
      if (std::memcmp(&m_.constants[i], &d, sizeof d) == 0) return static_cast<int16_t>(i);
    m_.constants.push_back(d);
    return static_cast<int16_t>(m_.constants.size() - 1);
  }

  // Strings have no names to refer to: quoted text is interned, and unquoted text must be an
  // index, with or without #.
  int16_t string_ref(const Token& t) {
    if (t.quoted) return intern_string(t.text);
    if (!t.text.empty() && t.text[0] == '#') return word(bare(t.text.substr(1)));
    return word(t);
  }

  // ---- code -----------------------------------------------------------------

  struct Fixup {
    // An index rather than a pointer, because the code vector moves as it grows.
    size_t at;
    std::string label;
    int line;
  };

  // The size of m_.code before a call is the position of the word added; labels, fixups and the
  // field count all depend on that.
  void emit(int16_t w) { m_.code.push_back(w); }

  // A number is final as it stands. A label gets a placeholder word, which keeps the positions of
  // everything after it right, and is patched at the end of second_pass.
  void emit_target(const Token& t) {
    if (parse_long(t.text)) {
      emit(word(t));
      return;
    }
    fixups_.push_back({m_.code.size(), t.text, line_no_});
    emit(0);
  }

  // Cursor over a line's tokens.
  struct Cursor {
    // Refers to the tokens of a stored Line, which outlives the cursor.
    const std::vector<Token>& tokens;
    size_t i;
    bool done() const { return i >= tokens.size(); }
  };

  const Token& next(Cursor& c, const char* what) {
    if (c.done()) fail(std::string("missing ") + what);
    return c.tokens[c.i++];
  }

  bool peek_is(const Cursor& c, const char* text) {
    return !c.done() && !c.tokens[c.i].quoted && c.tokens[c.i].text == text;
  }

  // A word, by one of the names given or as a number.
  int16_t named_word(const Token& t, std::initializer_list<std::pair<const char*, int>> names) {
    // A quoted token does not match a name and goes on to word(), so it would have to be a number.
    for (const auto& n : names)
      if (!t.quoted && t.text == n.first) return static_cast<int16_t>(n.second);
    return word(t);
  }

  // Emits codes in the order written, each followed by its operands, up to the matching
  // parenthesis. Thus ( str "hi" ) becomes three words: the string code, the index of hi in the
  // string table, and the end code. Subscripts are nested calls that consume their own parentheses
  // and emit their own end.
  void expression(Cursor& c) {
    const Token& open = next(c, "expression");
    if (open.quoted || open.text != "(") fail("expected ( to start an expression, found " + open.text);
    for (;;) {
      const Token& t = next(c, ") to end the expression");
      if (t.quoted) fail("unexpected string in expression: \"" + t.text + "\"");
      if (t.text == ")") {
        emit(static_cast<int16_t>(Code::End));
        return;
      }
      // The -1 replaces the usual end code. The closing parenthesis is consumed here, or the loop
      // would add an end code after it.
      if (t.text == "stop") {  // the other end marker, -1
        emit(kCodeStop);
        const Token& close = next(c, ") after stop");
        if (close.quoted || close.text != ")") fail("stop must be followed by )");
        return;
      }
      // A raw number goes out with no operand handling, so any operands it needs must be written
      // as numbers after it.
      if (auto v = parse_long(t.text)) {  // a raw code word
        emit(static_cast<int16_t>(*v));
        continue;
      }
      const CodeInfo* info = nullptr;
      for (const CodeInfo& ci : kCodes)
        if (t.text == ci.mnemonic) info = &ci;
      if (info == nullptr) fail("unknown expression code: " + t.text);
      emit(static_cast<int16_t>(info->code));
      switch (info->operand) {
        case CodeOperand::None: break;
        case CodeOperand::Constant: {
          const Token& k = next(c, "constant");
          // With # the number is the index of an existing entry; without it, a value. So #2 refers
          // to entry 2, while 2 interns the constant 2.0.
          if (!k.quoted && !k.text.empty() && k.text[0] == '#') emit(word(bare(k.text.substr(1))));
          else emit(intern_constant(number(k)));
          break;
        }
        case CodeOperand::Var: emit(static_cast<int16_t>(ref(next(c, "variable"), var_names_, "var"))); break;
        case CodeOperand::VarSubscript:
          emit(static_cast<int16_t>(ref(next(c, "variable"), var_names_, "var")));
          expression(c);
          break;
        case CodeOperand::String: emit(string_ref(next(c, "string"))); break;
        case CodeOperand::File: emit(static_cast<int16_t>(ref(next(c, "file"), file_names_, "file"))); break;
        // The operand of a lookup is itself a small reference: a variable, an element with its
        // subscript expression, or, for other text, one raw word.
        case CodeOperand::Lookup: {
          const Token& kind = next(c, "lookup kind");
          if (kind.text == "var") {
            emit(static_cast<int16_t>(Code::Variable));
            emit(static_cast<int16_t>(ref(next(c, "variable"), var_names_, "var")));
          } else if (kind.text == "elem") {
            emit(static_cast<int16_t>(Code::Element));
            emit(static_cast<int16_t>(ref(next(c, "variable"), var_names_, "var")));
            expression(c);
          } else {
            emit(word(kind));
          }
          break;
        }
      }
    }
  }

  // Break AT field list: the count, then var V | elem V (subscript) | K V [...].
  void field_list(Cursor& c) {
    // The number of fields comes before them but is not known yet, so a word is reserved and
    // filled in at the end; it is found by index because the vector may move meanwhile.
    size_t count_at = m_.code.size();
    emit(0);
    int16_t count = 0;
    while (!c.done()) {
      const Token& kind = next(c, "field");
      int16_t code = named_word(kind, {{"var", 51}, {"elem", 52}});
      emit(code);
      emit(static_cast<int16_t>(ref(next(c, "variable"), var_names_, "var")));
      // Every kind but a plain variable carries a subscript here, raw numbers included. In
      // sort_list only an element does.
      if (code != static_cast<int16_t>(Code::Variable)) expression(c);
      ++count;
    }
    m_.code[count_at] = count;
  }

  // Shared by the check and break statements. Only a break on fields has a list behind it; page
  // and report end with the what word.
  void break_operands(Cursor& c) {
    emit_target(next(c, "skip target"));
    emit(named_word(next(c, "when"), {{"start", kBreakStart}, {"end", kBreakEnd}}));
    int16_t what = named_word(next(c, "what"), {{"fields", kBreakFields}, {"page", kBreakPage}, {"report", kBreakReport}});
    emit(what);
    if (what == kBreakFields) field_list(c);
  }

  void sort_list(Cursor& c) {
    while (!c.done()) {
      const Token& kind = next(c, "sort key");
      int16_t code = named_word(kind, {{"var", 51}, {"elem", 52}});
      emit(code);
      emit(static_cast<int16_t>(ref(next(c, "variable"), var_names_, "var")));
      if (code == static_cast<int16_t>(Code::Element)) expression(c);
      emit(named_word(next(c, "order"), {{"asc", kSortAscending}, {"desc", kSortDescending}}));
    }
    // A sort list has no count, so this marker is what ends it, and it is written for an empty
    // list too.
    emit(kSortEnd);
  }

  // Lays out a statement as its operation, a line number, and then the operands that its layout
  // asks for.
  void statement(const StatementInfo& info, Cursor& c) {
    emit(static_cast<int16_t>(info.op));
    int16_t line = static_cast<int16_t>(line_no_);
    // An optional @n gives the line of the report source, as in print @1 in a zrc listing. Without
    // it the line of the zasm text itself is recorded, and assembling a listing would give
    // different words.
    if (!c.done() && !c.tokens[c.i].quoted && c.tokens[c.i].text.size() > 1 && c.tokens[c.i].text[0] == '@') {
      line = word(bare(c.tokens[c.i].text.substr(1)));
      ++c.i;
    }
    emit(line);
    switch (info.layout) {
      case Layout::Simple:
        // Each letter of operands calls for one operand in that order: T a jump target, F a file,
        // V a variable, W a setting and E an expression.
        for (const char* o = info.operands; *o; ++o) {
          switch (*o) {
            case 'T': emit_target(next(c, "target")); break;
            case 'F': emit(static_cast<int16_t>(ref(next(c, "file"), file_names_, "file"))); break;
            case 'V': emit(static_cast<int16_t>(ref(next(c, "variable"), var_names_, "var"))); break;
            case 'W': {
              const Token& t = next(c, "setting");
              int16_t w = 0;
              bool named = false;
              for (const SettingInfo& s : kSettings)
                if (t.text == s.mnemonic) { w = s.code; named = true; }
              emit(named ? w : word(t));
              break;
            }
            case 'E': expression(c); break;
          }
        }
        break;
      case Layout::Print: {
        const Token& t = next(c, "print kind");
        int16_t kind = 0;
        bool named = false;
        for (const PrintKindInfo& k : kPrintKinds)
          if (t.text == k.mnemonic) { kind = static_cast<int16_t>(k.kind); named = true; }
        if (!named) kind = word(t);
        emit(kind);
        int given = 0;
        // Expressions are read to the end of the line and counted afterwards; a kind without a
        // table entry is not held to a number.
        for (; !c.done(); ++given) expression(c);
        const PrintKindInfo* info = print_kind_info(kind);
        if (info && given != info->expressions)
          fail("print " + std::string(info->mnemonic) + " takes " + std::to_string(info->expressions) +
               " expression(s), not " + std::to_string(given));
        break;
      }
      case Layout::Check:
        emit(static_cast<int16_t>(ref(next(c, "file"), file_names_, "file")));
        emit(word(next(c, "unused word")));
        emit(word(next(c, "unused word")));
        break_operands(c);
        break;
      case Layout::Break: break_operands(c); break;
      case Layout::Select: {
        emit(named_word(next(c, "mode"), {{"all", kSelectAll}, {"first", 1}}));
        emit(static_cast<int16_t>(ref(next(c, "file"), file_names_, "file")));
        // These four positions go through emit_target, so they may name labels of lines that stand
        // further down.
        emit_target(next(c, "continuation"));
        emit_target(next(c, "condition"));
        emit_target(next(c, "condition tree"));
        emit_target(next(c, "sort list"));
        break;
      }
    }
    if (!c.done()) fail("unexpected " + c.tokens[c.i].text);
  }

  void code_line(const Line& line) {
    line_no_ = line.number;
    for (const std::string& label : line.labels) {
      if (labels_.count(label)) fail("label defined twice: " + label);
      // Bound before anything of this line is emitted, so the label means the line's first word.
      // Several labels may share one position.
      labels_[label] = static_cast<int>(m_.code.size());
    }
    if (line.tokens.empty()) return;
    Cursor c{line.tokens, 1};
    const Token& head = line.tokens[0];
    if (head.quoted) fail("unexpected string at the start of a line");
    const std::string& kw = head.text;
    // Each word may be a number or a label, which allows tables of jump targets to be written by
    // hand.
    if (kw == ".word") {
      if (c.done()) fail(".word needs at least one word");
      while (!c.done()) emit_target(next(c, "word"));
    } else if (kw == ".expr") {
      // A node is always three words, the operator and the positions of its two children; the
      // children may come later in the text.
      expression(c);
    } else if (kw == ".node") {
      const Token& op = next(c, "operator");
      int16_t code = 0;
      bool named = false;
      for (const CodeInfo& ci : kCodes)
        if (op.text == ci.mnemonic) { code = static_cast<int16_t>(ci.code); named = true; }
      emit(named ? code : word(op));
      emit_target(next(c, "left node"));
      emit_target(next(c, "right node"));
    } else if (kw == ".leaf") {
      const Token& kind = next(c, "leaf kind");
      if (kind.text == "const") {
        emit(static_cast<int16_t>(Code::Constant));
        const Token& k = next(c, "constant");
        if (!k.text.empty() && k.text[0] == '#') emit(word(bare(k.text.substr(1))));
        else emit(intern_constant(number(k)));
      } else if (kind.text == "var") {
        emit(static_cast<int16_t>(Code::Variable));
        emit(static_cast<int16_t>(ref(next(c, "variable"), var_names_, "var")));
      } else if (kind.text == "str") {
        emit(static_cast<int16_t>(Code::String));
        emit(string_ref(next(c, "string")));
      } else {
        fail("leaf kind must be const, var or str");
      }
    } else if (kw == ".sort") {
      sort_list(c);
    } else {
      const StatementInfo* info = nullptr;
      for (const StatementInfo& s : kStatements)
        if (kw == s.mnemonic) info = &s;
      if (info == nullptr) fail("unknown statement: " + kw);
      statement(*info, c);
      // statement() has checked for leftover tokens itself; the check below is for the dotted
      // directives.
      return;
    }
    if (!c.done()) fail("unexpected " + c.tokens[c.i].text);
  }

  ReportModel m_;
  // Must not change after read_lines: the Pending entries, code_lines_ and main_line_ point into
  // it.
  std::vector<Line> lines_;
  int line_no_ = 0;
  // Name to table index, or -1 for a name declared more than once.
  std::map<std::string, int> file_names_, var_names_;
  // Label to word position in m_.code, filled in as the code lines are laid out.
  std::map<std::string, int> labels_;
  std::vector<Pending> file_lines_, var_lines_, proc_lines_;
  std::vector<const Line*> code_lines_;
  std::vector<int> explicit_file_links_, explicit_var_links_;
  const Line* main_line_ = nullptr;
  std::vector<Fixup> fixups_;
};

}  // namespace

// A new Assembler for each call keeps the state of one text out of the next. On failure only error
// is set and model is left as it was.
bool assemble(const std::string& text, ReportModel* model, std::string* error) {
  Assembler a;
  return a.run(text, model, error);
}

// bytes is written only when the text assembled, so after a failure it still holds its former
// contents.
bool assemble_report(const std::string& text, std::vector<uint8_t>* bytes, std::string* error) {
  ReportModel model;
  if (!assemble(text, &model, error)) return false;
  *bytes = write_report(model);
  return true;
}
