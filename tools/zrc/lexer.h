// lexer: cuts report source text into tokens: names (a leading $ names a
// parameter or special variable), numbers, strings, punctuation and line
// ends. Comments (# or -- to the end of the line) are dropped. Keywords are
// names; the parser tells them apart, without regard to case.
#pragma once

#include <string>
#include <vector>

#include "diagnostics.h"

enum class Tok { Name, Number, String, Punct, Newline, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;   // the name, the punctuation, or the string's decoded text
  double number = 0;  // Tok::Number
  SourceLoc loc;
};

// The tokens of source, always ended by Tok::End; faults go to diag.
std::vector<Token> lex(const std::string& source, Diagnostics& diag);
