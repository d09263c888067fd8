// print_plain_item: a PRINT value item read straight from the code words.
// Each operand of such an item is three words (code, index, end), so the
// item is told by looking at them; anything else is left to the evaluator.
// A char variable's text is taken as the evaluator would push it (cut at
// its width, trailing blanks stripped) without copying it to ScratchText,
// where it would take width + 1 bytes: the item goes the evaluator's way
// when that copy would not fit, so that the "String space exhausted."
// warning comes out as before.
#include "output/print_plain_item.h"

#include <cstring>
#include <string_view>

#include "eval/value_stack.h"
#include "opcodes.h"
#include "output/emit_text.h"
#include "output/format_value.h"
#include "runtime.h"
#include "values/scratch_text.h"
#include "values/value_access.h"
#include "values/value_env.h"

namespace {

constexpr int16_t kConstantCode = static_cast<int16_t>(Code::Constant);
constexpr int16_t kVariableCode = static_cast<int16_t>(Code::Variable);
constexpr int16_t kStringCode = static_cast<int16_t>(Code::String);
constexpr int16_t kEndCode = static_cast<int16_t>(Code::End);

enum PrintKind : int16_t {
  kValue = 6,
  kValueLength = 7,
  kValueLengthPrecision = 8,
  kValuePrecision = 9,
  kValueUsing = 10,
};

// Whether the expression at ip is one code with its index and the end.
inline bool is_lone(const int16_t* ip, int16_t code) {
  return ip[0] == code && (ip[2] == kEndCode || ip[2] == kCodeStop);
}

// The value of the item: either a Value to format, or a text (is_text).
struct PlainValue {
  Value v;
  bool is_text = false;
  std::string_view text;  // the whole text, for USING
};

// Reads the value operand at ip into out; false when it is not plain.
bool read_value(const Runtime& rt, const int16_t* ip, PlainValue& out) {
  if (is_lone(ip, kVariableCode)) {
    const VarSymbol& var = rt.image.vars[ip[1]];
    const Value* slot = var.value;
    if ((var.flags & (kVarArray | kVarTotalReset)) || candidate_mode() || slot == nullptr) return false;
    if (slot->type == ValueType::Char) {
      const size_t width = var.esize > 0 ? static_cast<size_t>(var.esize) : 0;
      if (width + 1 >= kScratchTextSize - scratch_used()) return false;
      const char* text = value_text(*slot);
      size_t n = text ? strnlen(text, width) : 0;
      while (n > 0 && text[n - 1] == ' ') --n;
      out.is_text = true;
      out.text = std::string_view(n ? text : "", n);
      return true;
    }
    if (slot->type == ValueType::String) {
      const char* text = value_text(*slot);
      out.is_text = true;
      out.text = text ? std::string_view(text) : std::string_view();
      return true;
    }
    out.v.type = slot->type;
    out.v.flags = static_cast<uint16_t>(slot->flags & ~kValueOwned);
    value_copy_payload(out.v, *slot);
    return true;
  }
  if (is_lone(ip, kStringCode)) {
    const char* text = rt.image.strings[ip[1]];
    out.is_text = true;
    out.text = text ? std::string_view(text) : std::string_view();
    return true;
  }
  if (is_lone(ip, kConstantCode)) {
    out.v.type = ValueType::Real;
    out.v.flags = 0;
    value_set_number(out.v, rt.image.constants[ip[1]]);
    return true;
  }
  return false;
}

}  // namespace

bool print_plain_item(Runtime& rt, Pager& p, int16_t kind) {
  if (rt.settings.trace != 0) return false;
  const int16_t* const ip = rt.image.code.get() + rt.pc;
  PlainValue value;
  if (!read_value(rt, ip, value)) return false;
  const int16_t* const after = ip + 3;

  if (kind == kValueUsing) {
    if (!is_lone(after, kStringCode)) return false;
    const char* format = rt.image.strings[after[1]];
    values_use_settings(&rt.settings);
    rt.pc += 6;
    if (value.is_text) {
      emit_text(p, value.text);  // a text is emitted even when empty
      return true;
    }
    char buf[kUsingBytes];
    const std::string_view text = format_using_text(value.v, format ? format : "", buf);
    if (!text.empty()) emit_text(p, text);
    return true;
  }

  int width = 0, precision = -1;
  int words = 3;
  const bool has_width = kind == kValueLength || kind == kValueLengthPrecision;
  const bool has_precision = kind == kValueLengthPrecision || kind == kValuePrecision;
  if (!has_width && !has_precision && kind != kValue) return false;
  if (has_width) {
    if (!is_lone(ip + words, kConstantCode)) return false;
    width = cut_to_16_bits(rt.image.constants[ip[words + 1]]);
    words += 3;
  }
  if (has_precision) {
    if (!is_lone(ip + words, kConstantCode)) return false;
    precision = cut_to_16_bits(rt.image.constants[ip[words + 1]]);
    if (precision < 0) precision = 0;
    words += 3;
  }
  values_use_settings(&rt.settings);
  rt.pc += words;
  char field[kFieldChars + 1];
  int n;
  if (value.is_text) {
    std::string_view t = value.text;
    if (t.size() > static_cast<size_t>(kFieldChars)) t = t.substr(0, kFieldChars);
    n = format_text_field(t, width, precision, field);
  } else {
    n = format_field(value.v, width, precision, field);
  }
  emit_text(p, std::string_view(field, static_cast<size_t>(n)));
  return true;
}
