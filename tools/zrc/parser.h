// parser: tokens to the report's syntax tree. Every syntax error is reported
// with what was expected; the parser then goes on at the next line, so one
// run lists the errors of the whole report.
#pragma once

#include <vector>

#include "ast.h"
#include "diagnostics.h"
#include "lexer.h"

Program parse_report(const std::vector<Token>& tokens, Diagnostics& diag);

// The SET setting code of a setting name (case-blind), or 0.
int setting_code(const std::string& name);
