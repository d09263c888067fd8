// print_statement: PRINT (opcode 7): one item — a tab, a new line, a page
// break, or a value with an optional length, precision or USING format —
// turned into text and put on the page with emit_text.
#include <string>

#include "interpreter.h"
#include "messages.h"
#include "output/emit_text.h"
#include "output/format_value.h"
#include "output/operand_value.h"
#include "output/page_break.h"
#include "output/report_output.h"
#include "statements/statements.h"
#include "values/scratch_text.h"
#include "values/value_access.h"

namespace {

enum PrintKind : int16_t {
  kTabTo = 1,
  kTabBy = 2,
  kPageBreak = 3,
  kNewLine = 5,
  kValue = 6,
  kValueLength = 7,
  kValueLengthPrecision = 8,
  kValuePrecision = 9,
  kValueUsing = 10,
};

// n blanks as one text, so that one emit_text places them all.
void emit_blanks(Pager& p, int32_t n) {
  static const std::string kBlanks(256, ' ');
  if (n <= static_cast<int32_t>(kBlanks.size())) {
    emit_text(p, std::string_view(kBlanks.data(), static_cast<size_t>(n < 0 ? 0 : n)));
  } else {
    emit_text(p, std::string(static_cast<size_t>(n), ' '));
  }
}

void print_value(Runtime& rt, Pager& p, int16_t kind) {
  static const char* const kTraceText[] = {"value\n", "value:length\n", "value:length:precision\n",
                                           "value::precision\n", "value USING format\n"};
  trace(rt, "%s", kTraceText[kind - kValue]);
  const Value v = operand_value(rt);
  Value width, precision;
  const Value* w = nullptr;
  const Value* pr = nullptr;
  if (kind == kValueUsing) {
    trace(rt, "\t\tFormat =\n");
    const Value format = operand_value(rt);
    char buf[kUsingBytes];
    emit_text(p, format_using(v, format, buf));
    return;
  }
  if (kind == kValueLength || kind == kValueLengthPrecision) {
    trace(rt, "\t\tLen =\n");
    width = operand_value(rt);
    w = &width;
  }
  if (kind == kValueLengthPrecision || kind == kValuePrecision) {
    trace(rt, "\t\tPrec =\n");
    precision = operand_value(rt);
    pr = &precision;
  }
  char field[kFieldChars + 1];
  const int n = format_value(v, w, pr, field);
  emit_text(p, std::string_view(field, static_cast<size_t>(n)));
}

}  // namespace

void print_statement(Runtime& rt) {
  const int16_t kind = next_word(rt);
  trace(rt, "PRINT\t");
  Pager& p = report_pager(rt);
  switch (kind) {
    case kTabTo: {
      trace(rt, "TAB(n)\n");
      const int32_t n = value_as_int(operand_value(rt));
      const int32_t column = p.state.column;
      if (column > n || n > p.settings.pagewidth) {
        emit_text(p, " ");
      } else {
        emit_blanks(p, n - column);
      }
      break;
    }
    case kTabBy: {
      trace(rt, "TAB(+n)\n");
      const int32_t n = value_as_int(operand_value(rt));
      if (n < 0 || p.state.column + n > p.settings.pagewidth) {
        emit_text(p, " ");
      } else {
        emit_blanks(p, n);
      }
      break;
    }
    case kPageBreak:
      trace(rt, "BP\n");
      page_break(p);
      break;
    case kNewLine:
      trace(rt, "NL\n");
      emit_text(p, "\n");
      break;
    case kValue:
    case kValueLength:
    case kValueLengthPrecision:
    case kValuePrecision:
    case kValueUsing:
      print_value(rt, p, kind);
      break;
    default:
      trace(rt, "Bad argument: %d", kind);
      break;
  }
  scratch_reset();
}
