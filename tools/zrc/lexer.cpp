// lexer: report source text to tokens.
#include "lexer.h"

#include <cctype>
#include <cstdlib>

namespace {

// The casts matter because the character functions are undefined for negative values, which bytes
// above 0x7f become where char is signed. `$' can only open a name, so A$B is read as A and $B.
bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Lexer {
 public:
  Lexer(const std::string& s, Diagnostics& d) : s_(s), diag_(d) {}

  // Errors never stop the run; the bad text is skipped and reading goes on. A comment ends before
  // its line end, so the newline token still comes. Two minus signs always open a comment, which
  // makes 5--3 just the number 5.
  std::vector<Token> run() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        // Pushed before the line count moves on, so the token is placed on the line it ends.
        push(Tok::Newline, "\n", 1);
        ++pos_;
        ++line_;
        line_start_ = pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '#' || (c == '-' && peek(1) == '-')) {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else if (name_start(c)) {
        name();
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
        number();
      } else if (c == '"') {
        string();
      } else {
        punct();
      }
    }
    // The last line may have no line end, so one is always added. A source that ends in a newline
    // gets a second one before the End token.
    push(Tok::Newline, "\n", 1);
    Token end;
    end.kind = Tok::End;
    end.loc = here(1);
    out_.push_back(end);
    return out_;
  }

 private:
  // Past the end this gives a zero, which no test for a digit or sign matches, so callers need no
  // bounds check.
  char peek(size_t ahead) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
  // The place is worked out from pos_, so pos_ must stand on the first character of the text when
  // push or an error message is made. The methods below therefore step back to start, report, and
  // then move on. A tab counts as one column.
  SourceLoc here(int length) const {
    return {line_, static_cast<int>(pos_ - line_start_) + 1, length};
  }
  void push(Tok kind, const std::string& text, int length, double number = 0) {
    Token t;
    t.kind = kind;
    t.text = text;
    t.number = number;
    t.loc = here(length);
    out_.push_back(t);
  }

  void name() {
    size_t start = pos_;
    if (s_[pos_] == '$') ++pos_;
    while (pos_ < s_.size() && name_char(s_[pos_])) ++pos_;
    const std::string text = s_.substr(start, pos_ - start);
    size_t save = pos_;
    pos_ = start;
    if (text == "$") {
      diag_.error(here(1), "`$' must be followed by the name of a parameter, as in $CUSTNO");
      pos_ = save;
      return;
    }
    push(Tok::Name, text, static_cast<int>(text.size()));
    pos_ = save;
  }

  void number() {
    size_t start = pos_;
    while (std::isdigit(static_cast<unsigned char>(peek(0)))) ++pos_;
    if (peek(0) == '.') {
      ++pos_;
      while (std::isdigit(static_cast<unsigned char>(peek(0)))) ++pos_;
    }
    // The e belongs to the number only when a digit follows, with or without a sign. 2e3 and 2e-3
    // are numbers, while in 2e the letter is left over and refused below.
    if ((peek(0) == 'e' || peek(0) == 'E') &&
        (std::isdigit(static_cast<unsigned char>(peek(1))) ||
         ((peek(1) == '+' || peek(1) == '-') && std::isdigit(static_cast<unsigned char>(peek(2)))))) {
      pos_ += 2;
      while (std::isdigit(static_cast<unsigned char>(peek(0)))) ++pos_;
    }
    const std::string text = s_.substr(start, pos_ - start);
    const size_t end = pos_;
    pos_ = start;
    // Letters stuck to a number are reported together with it and give no token. Otherwise 12abc
    // would become a number and a name, and the parser would complain about something else.
    if (end < s_.size() && name_start(s_[end])) {
      size_t bad = end;
      while (bad < s_.size() && name_char(s_[bad])) ++bad;
      diag_.error(here(static_cast<int>(bad - start)), "`" + s_.substr(start, bad - start) +
                                                          "' is not a number; names start with a letter");
      pos_ = bad;
      return;
    }
    push(Tok::Number, text, static_cast<int>(text.size()), std::strtod(text.c_str(), nullptr));
    pos_ = end;
  }

  void string() {
    size_t start = pos_;
    std::string text;
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size() || s_[pos_] == '\n') {
        // The message points at the opening quote. The rest of the line is dropped, but the line
        // end is kept, so the next line is read normally.
        pos_ = start;
        diag_.error(here(1), "this string has no closing `\"' on its line");
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
        return;
      }
      char c = s_[pos_++];
      if (c == '"') break;
      // A backslash right before the line end is no escape. It is added to the text, and the next
      // round reports the missing quote.
      if (c == '\\' && pos_ < s_.size() && s_[pos_] != '\n') {
        char e = s_[pos_++];
        switch (e) {
          case 'n': text += '\n'; break;
          case 't': text += '\t'; break;
          case 'r': text += '\r'; break;
          case 'f': text += '\f'; break;
          case '"': text += '"'; break;
          case '\\': text += '\\'; break;
          default: {
            size_t save = pos_;
            // Two steps back put the mark under the backslash and its letter. Both are left out of
            // the text, and the string still becomes a token.
            pos_ -= 2;
            diag_.error(here(2), std::string("unknown escape `\\") + e + "' in a string; use \\n \\t \\\" or \\\\");
            pos_ = save;
          }
        }
        continue;
      }
      if (c == '\0') {
        size_t save = pos_;
        --pos_;
        diag_.error(here(1), "a string cannot hold a zero byte");
        pos_ = save;
        continue;
      }
      text += c;
    }
    const size_t end = pos_;
    pos_ = start;
    // The length covers the source text with its quotes and escapes, not the value: "a\n" is
    // marked over 5 characters but holds 2.
    push(Tok::String, text, static_cast<int>(end - start));
    pos_ = end;
  }

  void punct() {
    static const char* kTwo[] = {"==", "<>", "!=", "<=", ">=", "**"};
    // The pairs are tried before the single characters, or <= would be read as < and =.
    for (const char* p : kTwo)
      if (s_[pos_] == p[0] && peek(1) == p[1]) {
        push(Tok::Punct, p, 2);
        pos_ += 2;
        return;
      }
    const char c = s_[pos_];
    if (std::string("()[],;:.=<>+-*/%^").find(c) != std::string::npos) {
      push(Tok::Punct, std::string(1, c), 1);
      ++pos_;
      return;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes outside printable ASCII are shown in hex, so that 0xe9 appears as \xe9 in the message.
    // The unsigned copy keeps both digit indexes between 0 and 15.
    std::string shown = u >= 0x20 && u < 0x7f ? std::string(1, c) : "\\x" + std::string(1, "0123456789abcdef"[u >> 4]) +
                                                                        "0123456789abcdef"[u & 15];
    diag_.error(here(1), "unexpected character `" + shown + "'");
    // Without this step run would meet the same character again and never end.
    ++pos_;
  }

  const std::string& s_;
  Diagnostics& diag_;
  size_t pos_ = 0;
  size_t line_start_ = 0;
  int line_ = 1;
  std::vector<Token> out_;
};

}  // namespace

std::vector<Token> lex(const std::string& source, Diagnostics& diag) { return Lexer(source, diag).run(); }
