// record_transfer: a whole record between buffer A and the fields' slots,
// and the exchange that makes the record in buffer A current, by decoding
// it again or, when the fields' other values still hold its decoding, by
// copying those.
#include <cstring>
#include <utility>

#include "data/data_file.h"
#include "data/field_plan.h"
#include "data/field_transfer.h"
#include "data/file_chain.h"
#include "values/scratch_text.h"
#include "values/value_env.h"

namespace {

// The text area of a buffer lies behind its record.
char* text_area(const FileSymbol& f, char* buffer) { return buffer + f.record_length; }

// Loads of other values so far, of every file, and the mark: the file whose
// other values are the decoding of its buffer A, as of which load.
uint64_t g_loads = 0;
struct LoadedMark {
  int file = -1;
  uint64_t load = 0;
} g_mark;

// A slot about to take a field's value from its buffer: a text assigned to
// it is given back, and it takes the field's type and flags (a field's text
// lives in the buffer, never in a block of the slot's own).
inline void clear_for_field(const VarSymbol& v, Value& slot) {
  if ((slot.flags & kValueOwned) && !(v.flags & kVarArray) && is_text_type(slot.type)) values_free(value_text(slot));
  slot.flags = static_cast<uint16_t>(v.flags & ~kValueOwned);
  slot.type = v.type;
}

}  // namespace

void mark_other_values_loaded(int file) { g_mark = LoadedMark{file, g_loads}; }

bool take_other_values_loaded(Runtime& rt, int file) {
  const bool stands = g_mark.file == file && g_mark.load == g_loads && rt.image.files[file].eof_state == kEofReading;
  g_mark.file = -1;
  return stands;
}

void drop_other_values_loaded() { g_mark.file = -1; }

void load_other_values(Runtime& rt, int file) {
  ++g_loads;
  FileSymbol& f = rt.image.files[file];
  if (f.buffer_a == nullptr) return;
  if (f.field_steps != nullptr && f.eof_state == kEofReading) {
    char* buffer = f.buffer_a;
    for (const FieldStep *s = f.field_steps, *end = s + f.field_step_count; s != end; ++s) {
      Value* slot = s->var->other_value;
      if (slot == nullptr) continue;
      clear_for_field(*s->var, *slot);
      load_planned(*s, *slot, buffer);
    }
    return;
  }
  char* text = text_area(f, f.buffer_a);
  const bool at_end = f.eof_state != kEofReading;
  for_each_field(rt, file, [&](VarSymbol& v) {
    Value* slot = v.other_value;
    char* field_text = text;
    text += field_text_bytes(v);
    if (slot == nullptr) return;
    clear_for_field(v, *slot);
    if (at_end) {
      slot->type = ValueType::None;
      if (!(v.flags & kVarArray)) value_set_number(*slot, 0.0);  // an array keeps its element table
      return;
    }
    load_field(v, *slot, f.buffer_a, field_text);
  });
}

void store_values(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  if (f.buffer_a == nullptr) return;
  drop_other_values_loaded();
  for_each_field(rt, file, [&](VarSymbol& v) {
    if (v.value == nullptr || (v.flags & kVarArray)) return;
    store_field(v, *v.value, f.buffer_a);
  });
  scratch_reset();  // numbers stored into text fields were written there
}

void make_current(Runtime& rt, int file) {
  drop_other_values_loaded();
  FileSymbol& f = rt.image.files[file];
  for_each_field(rt, file, [&](VarSymbol& v) { std::swap(v.value, v.other_value); });
  std::swap(f.buffer_a, f.buffer_b);
  if (f.buffer_a != nullptr && f.record_length > 0)
    std::memcpy(f.buffer_a, f.buffer_b, static_cast<size_t>(f.record_length));
  load_other_values(rt, file);
}

void make_decoded_current(Runtime& rt, int file) {
  drop_other_values_loaded();
  FileSymbol& f = rt.image.files[file];
  if (f.buffer_a == nullptr || f.field_steps == nullptr || f.eof_state != kEofReading ||
      f.buffer_bytes < f.record_length) {
    make_current(rt, file);
    return;
  }
  std::swap(f.buffer_a, f.buffer_b);
  // The record and the texts decoded from it, each at its place.
  char* buffer = f.buffer_a;
  if (f.buffer_bytes > 0) std::memcpy(buffer, f.buffer_b, static_cast<size_t>(f.buffer_bytes));
  for (const FieldStep *s = f.field_steps, *end = s + f.field_step_count; s != end; ++s) {
    VarSymbol& v = *s->var;
    std::swap(v.value, v.other_value);
    Value* slot = v.other_value;
    if (slot == nullptr) continue;
    clear_for_field(v, *slot);
    // An array's slot has an element table of its own; copying a value
    // that resets on copy may have zeroed it.
    if (s->load == FieldLoad::General || (slot->flags & kValueResetAfterCopy) || v.value == nullptr)
      load_planned(*s, *slot, buffer);
    else if (s->load == FieldLoad::Text)
      value_set_text(*slot, buffer + s->text);
    else
      value_copy_payload(*slot, *v.value);
  }
}
