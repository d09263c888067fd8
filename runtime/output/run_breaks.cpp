// run_breaks: change detection for control breaks. The End list sees the
// incoming value in the previous slot (the new value is written there before
// the slots are exchanged), the Start list in the current slot. Most
// values are compared where they lie; a copy is made only to save them.
#include "output/breaks.h"

#include <cstring>

#include "interpreter.h"
#include "runtime.h"
#include "values/array_values.h"
#include "values/operators.h"
#include "values/value_heap.h"

namespace {

Value* incoming_slot(const BreakList& list, const VarSymbol& v) {
  return list.is_start ? v.value : v.other_value;
}

// A copy that owns its text of the item's incoming value; null when the
// variable has no such slot.
Value* incoming_copy(const BreakList& list, const BreakItem& item) {
  VarSymbol& v = *item.var;
  if (item.subscript != nullptr) {
    Value element{};
    array_fetch(v, *item.subscript, element, list.is_start);
    return value_copy_owned(element, static_cast<size_t>(v.esize));
  }
  Value* slot = incoming_slot(list, v);
  if (slot == nullptr) return nullptr;
  return value_copy_owned(*slot, static_cast<size_t>(v.esize));
}

// Longest char field compared in place.
constexpr int kInPlaceChars = 255;

enum InPlace { kUnchanged, kChanged, kNoSlot, kNeedsCopy };

// Whether a char field's text (cut at its width or first zero byte, its
// trailing blanks stripped) is the text kept.
bool same_as_stripped(const char* field, size_t width, const char* kept) {
  const size_t n = std::strlen(kept);
  if (field == nullptr) return n == 0;
  if (n > width || (n > 0 && kept[n - 1] == ' ') || std::memcmp(field, kept, n) != 0) return false;
  for (size_t i = n; i < width && field[i] != '\0'; ++i)
    if (field[i] != ' ') return false;
  return true;
}

// Whether the item's incoming value differs from its saved copy, told from
// the slot itself, as incoming_copy's copy would tell it, where making that
// copy has no effect of its own: a variable (not an element) whose slot is
// not reset by copying, a char text of at most kInPlaceChars cut and
// stripped on the stack. kNeedsCopy for every other item.
InPlace compare_in_place(const BreakList& list, const BreakItem& item, const Value* saved) {
  if (item.subscript != nullptr) return kNeedsCopy;
  const VarSymbol& v = *item.var;
  const Value* slot = incoming_slot(list, v);
  if (slot == nullptr) return kNoSlot;
  if (slot->flags & kValueResetAfterCopy) return kNeedsCopy;
  Value incoming{};
  incoming.type = slot->type;
  char text[kInPlaceChars + 1];
  if (slot->type == ValueType::String) {
    incoming.flags = kValueOwned;
    value_set_text(incoming, value_text(*slot));
  } else if (slot->type == ValueType::Char) {
    if (v.esize < 0 || v.esize > kInPlaceChars) return kNeedsCopy;
    const char* t = value_text(*slot);
    const size_t width = static_cast<size_t>(v.esize);
    if (saved != nullptr && is_text_type(saved->type) && !(saved->flags & kValueLiteral)) {
      // Two texts compare byte for byte: the field's text, cut and
      // stripped, against the saved one, without making it.
      const char* kept = value_text(*saved);
      return same_as_stripped(t, width, kept ? kept : "") ? kUnchanged : kChanged;
    }
    size_t n = 0;
    if (t) {
      while (n < width && t[n] != '\0') ++n;
      while (n > 0 && t[n - 1] == ' ') --n;
    }
    if (n) std::memcpy(text, t, n);
    text[n] = '\0';
    incoming.flags = kValueOwned;
    value_set_text(incoming, text);
  } else {
    value_copy_payload(incoming, *slot);
  }
  const bool changed = incoming.type == ValueType::None || saved == nullptr || compare_values(saved, &incoming) != 0;
  return changed ? kChanged : kUnchanged;
}

bool detect_change(BreakControl& q, const BreakList& list, const VarSymbol* var) {
  for (int i = 0; i < q.count; ++i) {
    const BreakItem& item = q.items[i];
    if (var != nullptr && item.var != var) continue;
    const InPlace in_place = compare_in_place(list, item, q.saved[i]);
    if (in_place == kChanged) return true;
    if (in_place != kNeedsCopy) continue;
    Value* c = incoming_copy(list, item);
    if (c == nullptr) continue;  // nothing to compare: a parameter has no previous slot
    const bool changed =
        c->type == ValueType::None || q.saved[i] == nullptr || compare_values(q.saved[i], c) != 0;
    value_release(c);
    if (changed) return true;
  }
  return false;
}

void release_saved(BreakControl& q) {
  for (int i = 0; i < q.count; ++i) {
    value_release(q.saved[i]);
    q.saved[i] = nullptr;
  }
}

// The old copy's place is emptied before the new copy is made: a failed
// allocation (a fatal error) leaves no freed copy in the list.
void save_values(BreakControl& q, const BreakList& list) {
  for (int i = 0; i < q.count; ++i) {
    value_release(q.saved[i]);
    q.saved[i] = nullptr;
    q.saved[i] = incoming_copy(list, q.items[i]);
  }
}

void run_block_of(void* rt, BlockPos pos) { run_block(*static_cast<Runtime*>(rt), pos); }

}  // namespace

void run_breaks(BreakList& list, int16_t file, const VarSymbol* var, void (*run)(void*, BlockPos),
                void* ctx) {
  for (BreakControl* q = list.head; q != nullptr; q = q->next) {
    if (q->file != file) continue;
    if (!detect_change(*q, list, var)) continue;
    if (list.is_start || !q->first) {
      if (q->block != kNoBlock) run(ctx, q->block);
      release_saved(*q);
    }
    save_values(*q, list);
    q->first = false;
  }
}

void run_breaks(Runtime& rt, BreakList& list, int16_t file, const VarSymbol* var) {
  run_breaks(list, file, var, run_block_of, &rt);
}
