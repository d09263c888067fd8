// print_plain_item: a PRINT value item read straight from the code words.
// Each operand of such an item is three words (code, index, end), so the
// item is told by looking at them; anything else is left to the evaluator.
// A char variable's text is taken as the evaluator would push it (cut at
// its width, trailing blanks stripped) without copying it to ScratchText,
// where it would take width + 1 bytes: the item goes the evaluator's way
// when that copy would not fit, so that the "String space exhausted."
// warning comes out as before.
#include "output/print_plain_item.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "eval/value_stack.h"
#include "interpreter.h"
#include "opcodes.h"
#include "output/emit_text.h"
#include "output/format_value.h"
#include "output/plain_run.h"
#include "output/report_sink.h"
#include "output/report_output.h"
#include "runtime.h"
#include "values/scratch_text.h"
#include "values/value_access.h"
#include "values/value_env.h"

namespace {

constexpr int16_t kConstantCode = static_cast<int16_t>(Code::Constant);
constexpr int16_t kVariableCode = static_cast<int16_t>(Code::Variable);
constexpr int16_t kStringCode = static_cast<int16_t>(Code::String);
constexpr int16_t kEndCode = static_cast<int16_t>(Code::End);

// The print item kinds of the code, as numbers for the switches below.
constexpr int16_t kNewLine = static_cast<int16_t>(PrintKind::NewLine);
constexpr int16_t kValue = static_cast<int16_t>(PrintKind::Value);
constexpr int16_t kValueLength = static_cast<int16_t>(PrintKind::ValueLength);
constexpr int16_t kValueLengthPrecision = static_cast<int16_t>(PrintKind::ValueLengthPrecision);
constexpr int16_t kValuePrecision = static_cast<int16_t>(PrintKind::ValuePrecision);
constexpr int16_t kValueUsing = static_cast<int16_t>(PrintKind::ValueUsing);

// Whether the expression at ip is one code with its index and the end.
inline bool is_lone(const int16_t* ip, int16_t code) {
  return ip[0] == code && (ip[2] == kEndCode || ip[2] == kCodeStop);
}

// What the code words of one item tell, read once: the item is plain, with
// its value operand, its length, precision and USING format.
struct ItemPlan {
  const int16_t* at = nullptr;  // the item's first operand word; null: a free entry
  int16_t kind = 0;
  bool plain = false;
  int16_t operand = 0;  // kVariableCode, kStringCode or kConstantCode
  int16_t index = 0;
  int width = 0;
  int precision = -1;
  int words = 0;                 // operand words, up to the next statement's
  const char* format = nullptr;  // the USING format
  int format_slot = 0;           // where it is kept prepared
  const char* text = nullptr;    // a string operand, with its length
  size_t text_length = 0;
  // In a line's plan, for a string item other than USING: its field,
  // formatted once (at the line's fields), when it is of plain characters;
  // -1 otherwise.
  int field_at = -1;
  int field_length = 0;
};

// The items read last, by their place in the code (the code does not change
// while a report runs; a new run forgets them).
constexpr int kPlans = 128;
ItemPlan g_plans[kPlans];

// The USING formats prepared last, few and large: an item finds its own by
// the format's text (a string of the code, which does not move).
constexpr int kFormats = 8;
UsingFormat g_formats[kFormats];
int g_next_format = 0;

int format_slot_of(const char* text) {
  for (int i = 0; i < kFormats; ++i)
    if (g_formats[i].text == text) return i;
  const int slot = g_next_format;
  g_next_format = (g_next_format + 1) % kFormats;
  g_formats[slot] = UsingFormat();
  g_formats[slot].text = text;
  return slot;
}

// The prepared USING format of a plan, made again when another format took
// its place.
UsingFormat& using_format(ItemPlan& plan) {
  UsingFormat& f = g_formats[plan.format_slot];
  if (f.text != plan.format) plan.format_slot = format_slot_of(plan.format);
  return g_formats[plan.format_slot];
}

void read_plan(const Runtime& rt, const int16_t* ip, int16_t kind, ItemPlan& plan) {
  plan = ItemPlan();
  plan.at = ip;
  plan.kind = kind;
  if (!is_lone(ip, kVariableCode) && !is_lone(ip, kStringCode) && !is_lone(ip, kConstantCode)) return;
  plan.operand = ip[0];
  plan.index = ip[1];
  if (plan.operand == kStringCode) {
    plan.text = rt.image.strings[plan.index];
    plan.text_length = plan.text ? std::strlen(plan.text) : 0;
  }
  const int16_t* const after = ip + 3;
  if (kind == kValueUsing) {
    if (!is_lone(after, kStringCode)) return;
    const char* format = rt.image.strings[after[1]];
    plan.format = format ? format : "";
    plan.format_slot = format_slot_of(plan.format);
    plan.words = 6;
    plan.plain = true;
    return;
  }
  int words = 3;
  const bool has_width = kind == kValueLength || kind == kValueLengthPrecision;
  const bool has_precision = kind == kValueLengthPrecision || kind == kValuePrecision;
  if (!has_width && !has_precision && kind != kValue) return;
  if (has_width) {
    if (!is_lone(ip + words, kConstantCode)) return;
    plan.width = cut_to_16_bits(rt.image.constants[ip[words + 1]]);
    words += 3;
  }
  if (has_precision) {
    if (!is_lone(ip + words, kConstantCode)) return;
    plan.precision = cut_to_16_bits(rt.image.constants[ip[words + 1]]);
    if (plan.precision < 0) plan.precision = 0;
    words += 3;
  }
  plan.words = words;
  plan.plain = true;
  return;
}

ItemPlan& plan_of(const Runtime& rt, const int16_t* ip, int16_t kind) {
  ItemPlan& plan = g_plans[(reinterpret_cast<uintptr_t>(ip) / sizeof *ip) % kPlans];
  if (plan.at != ip || plan.kind != kind) read_plan(rt, ip, kind, plan);
  return plan;
}

// The value of the item: either a Value to format, or a text (is_text).
struct PlainValue {
  Value v;
  bool is_text = false;
  std::string_view text;  // the whole text, for USING
};

// n less the trailing blanks of text[0, n): eight bytes at a time, the
// last byte that is not a blank found in its word at once.
inline size_t without_trailing_blanks(const char* text, size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, text + n - 8, 8);
    const uint64_t other = w ^ kBlanks;  // bytes that are not blanks
    if (other != 0) {
      // The word's last byte (text[n - 1]) is its highest: the blanks
      // after the last other byte are its leading zero bytes.
      if constexpr (std::endian::native == std::endian::little) return n - static_cast<size_t>(__builtin_clzll(other) / 8);
      break;
    }
    n -= 8;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// Reads the item's value operand into out; false when it is not plain.
inline __attribute__((always_inline)) bool read_value(const Runtime& rt, const ItemPlan& plan, PlainValue& out) {
  if (plan.operand == kVariableCode) {
    const VarSymbol& var = rt.image.vars[plan.index];
    const Value* slot = var.value;
    if ((var.flags & (kVarArray | kVarTotalReset)) || candidate_mode() || slot == nullptr) return false;
    if (slot->type == ValueType::Char) {
      const size_t width = var.esize > 0 ? static_cast<size_t>(var.esize) : 0;
      if (width + 1 >= kScratchTextSize - scratch_used()) return false;
      const char* text = value_text(*slot);
      const size_t n = text ? without_trailing_blanks(text, strnlen(text, width)) : 0;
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
  if (plan.operand == kStringCode) {
    out.is_text = true;
    out.text = plan.text ? std::string_view(plan.text, plan.text_length) : std::string_view();
    return true;
  }
  out.v.type = ValueType::Real;
  out.v.flags = 0;
  value_set_number(out.v, rt.image.constants[plan.index]);
  return true;
}

// Prints the planned item, whose value is read into value, at once where
// the page's next text goes when it can go out there, else through
// emit_text. Returns whether it went out at once (the page state moved by
// the text alone).
bool print_planned(Pager& p, ItemPlan& plan, const PlainValue& value) {
  if (plan.kind == kValueUsing) {
    if (value.is_text) {
      emit_text(p, value.text);  // a text is emitted even when empty
      return false;
    }
    // Formatted where the page's next text goes, when it can go out at once.
    char* const room = emit_room(p, kUsingBytes);
    char local[kUsingBytes];
    const std::string_view text = format_using_prepared(value.v, using_format(plan), room ? room : local);
    if (text.empty()) return true;
    if (room) return emit_placed(p, room, text.size());
    emit_text(p, text);
    return false;
  }

  char* const room = emit_room(p, kFieldChars + 1);
  char local[kFieldChars + 1];
  char* const field = room ? room : local;
  int n;
  if (value.is_text) {
    std::string_view t = value.text;
    if (t.size() > static_cast<size_t>(kFieldChars)) t = t.substr(0, kFieldChars);
    n = format_text_field(t, plan.width, plan.precision, field);
  } else {
    n = format_field(value.v, plan.width, plan.precision, field);
  }
  if (room) return emit_placed(p, room, static_cast<size_t>(n));
  emit_text(p, std::string_view(field, static_cast<size_t>(n)));
  return false;
}

// A run of PRINT statements read once: their plain items, in order, and
// whether a new line closes them.
constexpr int kLineSteps = 24;
constexpr int kLineFields = 512;
struct LinePlan {
  const int16_t* at = nullptr;  // the first statement's item word; null: a free entry
  int steps = 0;                // plain items
  ItemPlan step[kLineSteps];
  char fields[kLineFields];     // the fields of the string items
  int fields_used = 0;
  int32_t step_pc[kLineSteps + 1] = {};  // where each statement starts (its opcode)
  bool new_line = false;        // a new line follows the last item
  int32_t end_pc = 0;           // past the new line's statement
};
constexpr int kLines = 8;
LinePlan g_lines[kLines];

// Reads the run of PRINT statements whose first item word is at pc.
void read_line(const Runtime& rt, int32_t pc, LinePlan& line) {
  const int16_t* const code = rt.image.code.get();
  const int32_t size = rt.image.code_size;
  line.at = code + pc;
  line.steps = 0;
  line.new_line = false;
  line.fields_used = 0;
  int32_t at = pc;  // the item word of the statement at hand
  for (;;) {
    line.step_pc[line.steps] = at - 2;
    const int16_t kind = code[at];
    if (kind == kNewLine) {
      line.new_line = true;
      line.end_pc = at + 1;
      return;
    }
    if (line.steps == kLineSteps || kind < kValue || kind > kValueUsing || at + 10 > size) return;
    ItemPlan& plan = line.step[line.steps];
    read_plan(rt, code + at + 1, kind, plan);
    if (!plan.plain) return;
    if (plan.operand == kStringCode && kind != kValueUsing) {
      // The field of a string is the same each time: formatted here, the
      // way print_planned formats it.
      std::string_view t = plan.text ? std::string_view(plan.text, plan.text_length) : std::string_view();
      if (t.size() > static_cast<size_t>(kFieldChars)) t = t.substr(0, kFieldChars);
      char field[kFieldChars + 1];
      const int n = format_text_field(t, plan.width, plan.precision, field);
      if (n <= kLineFields - line.fields_used && plain_run::run_end(field, 0, static_cast<size_t>(n)) == static_cast<size_t>(n)) {
        std::memcpy(line.fields + line.fields_used, field, static_cast<size_t>(n));
        plan.field_at = line.fields_used;
        plan.field_length = n;
        line.fields_used += n;
      }
    }
    ++line.steps;
    at += 1 + plan.words;
    if (at + 3 > size || code[at] != static_cast<int16_t>(Op::Print)) {
      line.step_pc[line.steps] = at;
      return;
    }
    at += 2;
  }
}

}  // namespace

bool print_plain_item(Runtime& rt, Pager& p, int16_t kind) {
  if (rt.settings.trace != 0) return false;
  ItemPlan& plan = plan_of(rt, rt.image.code.get() + rt.pc, kind);
  if (!plan.plain) return false;
  PlainValue value;
  if (!read_value(rt, plan, value)) return false;
  values_use_settings(&rt.settings);
  rt.pc += plan.words;
  print_planned(p, plan, value);
  return true;
}

bool print_plain_line(Runtime& rt) {
  if (rt.settings.trace != 0 || statement_limit_set()) return false;
  const int32_t pc = rt.pc;
  LinePlan& line = g_lines[(static_cast<uint32_t>(pc) / 4) % kLines];
  if (line.at != rt.image.code.get() + pc) read_line(rt, pc, line);
  if (line.steps == 0 || (line.steps == 1 && !line.new_line)) return false;
  Pager& p = report_pager(rt);
  values_use_settings(&rt.settings);
  // emit_room's tests of the page, which hold for the whole line while
  // each item goes out at once (only the column moves).
  const bool page_open = !p.state.nothing_printed && p.state.line >= p.settings.firstline && page_is_printed(p);
  for (int k = 0; k < line.steps; ++k) {
    ItemPlan& plan = line.step[k];
    if (plan.field_at >= 0 && page_open && p.state.column <= p.settings.pagewidth) {
      // A string's field, known to be plain: it goes out at once when it
      // fits on the line, as emit_placed would put it.
      const size_t n = static_cast<size_t>(plan.field_length);
      if (n <= static_cast<size_t>(p.settings.pagewidth - p.state.column) + 1) {
        ReportSink& sink = *p.sink;
        if (sizeof sink.buffer - sink.used < static_cast<size_t>(kFieldChars + 1)) report_sink_flush(sink);
        char* const to = sink.buffer + sink.used;
        const char* const from = line.fields + plan.field_at;
        if (n <= 8) {
          // Eight bytes at once: the sink has room past the field, and the
          // line's fields are read within their array.
          if (plan.field_at + 8 <= kLineFields) {
            std::memcpy(to, from, 8);
          } else {
            std::memcpy(to, from, n);
          }
        } else {
          std::memcpy(to, from, n);
        }
        sink.used += n;
        p.state.column += static_cast<int32_t>(n);
        plain_run::mirror(p.column_var, p.state.column);
        plain_run::mirror(p.line_var, p.state.line);
        scratch_reset();
        continue;
      }
    }
    if (plan.operand == kVariableCode && page_open && p.state.column <= p.settings.pagewidth) {
      // A char variable (but for USING), as read_value reads it and print_planned places
      // it, with the page's tests made once for the line.
      const VarSymbol& var = rt.image.vars[plan.index];
      const Value* slot = var.value;
      if (plan.kind != kValueUsing && !(var.flags & (kVarArray | kVarTotalReset)) && !candidate_mode() &&
          slot != nullptr && slot->type == ValueType::Char) {
        const size_t width = var.esize > 0 ? static_cast<size_t>(var.esize) : 0;
        if (width + 1 < kScratchTextSize - scratch_used()) {
          const char* text = value_text(*slot);
          const size_t length = text ? without_trailing_blanks(text, strnlen(text, width)) : 0;
          std::string_view t(length ? text : "", length);
          if (t.size() > static_cast<size_t>(kFieldChars)) t = t.substr(0, kFieldChars);
          ReportSink& sink = *p.sink;
          if (sizeof sink.buffer - sink.used < static_cast<size_t>(kFieldChars + 1)) report_sink_flush(sink);
          char* const room = sink.buffer + sink.used;
          const int n = format_text_field(t, plan.width, plan.precision, room);
          const int32_t next = line.step_pc[k + 1];
          const bool placed = emit_placed(p, room, static_cast<size_t>(n));
          scratch_reset();
          if (!placed) {
            rt.pc = next;
            return true;
          }
          continue;
        }
      }
      if (!(var.flags & (kVarArray | kVarTotalReset)) && !candidate_mode() && slot != nullptr &&
          slot->type != ValueType::Char && slot->type != ValueType::String) {
        // A number, date or other value that is not a text: formatted into
        // the sink's room, as print_planned formats it.
        Value v;
        v.type = slot->type;
        v.flags = static_cast<uint16_t>(slot->flags & ~kValueOwned);
        value_copy_payload(v, *slot);
        ReportSink& sink = *p.sink;
        const int32_t next = line.step_pc[k + 1];
        bool placed = true;
        if (plan.kind == kValueUsing) {
          if (sizeof sink.buffer - sink.used < static_cast<size_t>(kUsingBytes)) report_sink_flush(sink);
          char* const room = sink.buffer + sink.used;
          const std::string_view text = format_using_prepared(v, using_format(plan), room);
          if (!text.empty()) placed = emit_placed(p, room, text.size());
        } else {
          if (sizeof sink.buffer - sink.used < static_cast<size_t>(kFieldChars + 1)) report_sink_flush(sink);
          char* const room = sink.buffer + sink.used;
          const int n = format_field(v, plan.width, plan.precision, room);
          placed = emit_placed(p, room, static_cast<size_t>(n));
        }
        scratch_reset();
        if (!placed) {
          rt.pc = next;
          return true;
        }
        continue;
      }
    }
    PlainValue value;
    if (!read_value(rt, plan, value)) {
      if (k == 0) return false;
      // The statement at hand goes the general way.
      rt.pc = line.step_pc[k];
      return true;
    }
    // A heading or footing that the item runs may print lines of its own,
    // which may take this plan's place: what is needed after it is kept.
    const int32_t next = line.step_pc[k + 1];
    const bool placed = print_planned(p, plan, value);
    scratch_reset();
    if (!placed) {
      // The page may have moved on: the statements after this one go the
      // general way.
      rt.pc = next;
      return true;
    }
  }
  if (!line.new_line) {
    rt.pc = line.step_pc[line.steps];
    return true;
  }
  const int32_t end = line.end_pc;
  PageState& st = p.state;
  if (!st.nothing_printed && st.line >= p.settings.firstline && st.line != p.settings.lastline) {
    // A line end on an open page before its last line, as emit_text puts it.
    if (page_is_printed(p)) report_sink_put(*p.sink, '\n');
    st.column = 1;
    ++st.line;
    plain_run::mirror(p.column_var, st.column);
    plain_run::mirror(p.line_var, st.line);
  } else {
    emit_text(p, "\n");
  }
  scratch_reset();
  rt.pc = end;
  return true;
}

void print_plans_forget() {
  for (ItemPlan& plan : g_plans) plan.at = nullptr;
  for (LinePlan& line : g_lines) line.at = nullptr;
  for (UsingFormat& f : g_formats) f.text = nullptr;
}
