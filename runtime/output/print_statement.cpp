// print_statement: PRINT (opcode 7): one item — a tab, a new line, a page
// break, or a value with an optional length, precision or USING format —
// turned into text and put on the page with emit_text.
#include <string>

#include "interpreter.h"
#include "messages.h"
#include "opcodes.h"
#include "output/emit_text.h"
#include "output/format_value.h"
#include "output/operand_value.h"
#include "output/page_break.h"
#include "output/print_plain_item.h"
#include "output/report_output.h"
#include "statements/statements.h"
#include "values/scratch_text.h"
#include "values/value_access.h"

namespace {

// The print item kinds of the code, as numbers for the switches below.
constexpr int16_t kTabTo = static_cast<int16_t>(PrintKind::Tab);
constexpr int16_t kTabBy = static_cast<int16_t>(PrintKind::TabRelative);
constexpr int16_t kPageBreak = static_cast<int16_t>(PrintKind::PageBreak);
constexpr int16_t kNewLine = static_cast<int16_t>(PrintKind::NewLine);
constexpr int16_t kValue = static_cast<int16_t>(PrintKind::Value);
constexpr int16_t kValueLength = static_cast<int16_t>(PrintKind::ValueLength);
constexpr int16_t kValueLengthPrecision = static_cast<int16_t>(PrintKind::ValueLengthPrecision);
constexpr int16_t kValuePrecision = static_cast<int16_t>(PrintKind::ValuePrecision);
constexpr int16_t kValueUsing = static_cast<int16_t>(PrintKind::ValueUsing);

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
  if (rt.settings.trace) trace(rt, "%s", kTraceText[kind - kValue]);
  Value v;
  operand_value_into(rt, v);
  if (kind == kValueUsing) {
    if (rt.settings.trace) trace(rt, "\t\tFormat =\n");
    const Value format = operand_value(rt);
    char buf[kUsingBytes];
    const std::string_view text = format_using(v, format, buf);
    // A text value is emitted even when empty; a conversion that failed or
    // gave nothing emits nothing at all (no report heading, no notice lost).
    if (!text.empty() || is_text_type(v.type)) emit_text(p, text);
    return;
  }
  int width = 0, precision = -1;
  if (kind == kValueLength || kind == kValueLengthPrecision) {
    if (rt.settings.trace) trace(rt, "\t\tLen =\n");
    width = operand_int(rt);
  }
  if (kind == kValueLengthPrecision || kind == kValuePrecision) {
    if (rt.settings.trace) trace(rt, "\t\tPrec =\n");
    precision = operand_int(rt);
    if (precision < 0) precision = 0;
  }
  char field[kFieldChars + 1];
  const int n = format_field(v, width, precision, field);
  emit_text(p, std::string_view(field, static_cast<size_t>(n)));
}

}  // namespace

void print_statement(Runtime& rt) {
  if (print_plain_line(rt)) return;
  const int16_t kind = next_word(rt);
  if (rt.settings.trace) trace(rt, "PRINT\t");
  Pager& p = report_pager(rt);
  switch (kind) {
    case kTabTo: {
      if (rt.settings.trace) trace(rt, "TAB(n)\n");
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
      if (rt.settings.trace) trace(rt, "TAB(+n)\n");
      const int32_t n = value_as_int(operand_value(rt));
      if (n < 0 || p.state.column + n > p.settings.pagewidth) {
        emit_text(p, " ");
      } else {
        emit_blanks(p, n);
      }
      break;
    }
    case kPageBreak:
      if (rt.settings.trace) trace(rt, "BP\n");
      page_break(p);
      break;
    case kNewLine:
      if (rt.settings.trace) trace(rt, "NL\n");
      emit_text(p, "\n");
      break;
    case kValue:
    case kValueLength:
    case kValueLengthPrecision:
    case kValuePrecision:
    case kValueUsing:
      if (!print_plain_item(rt, p, kind)) print_value(rt, p, kind);
      break;
    default:
      if (rt.settings.trace) trace(rt, "Bad argument: %d", kind);
      break;
  }
  scratch_reset();
}
