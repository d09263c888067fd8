// run_breaks: change detection for control breaks. The End list sees the
// incoming value in the previous slot (the new value is written there before
// the slots are exchanged), the Start list in the current slot.
#include "output/breaks.h"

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

bool detect_change(BreakControl& q, const BreakList& list, const VarSymbol* var) {
  for (int i = 0; i < q.count; ++i) {
    const BreakItem& item = q.items[i];
    if (var != nullptr && item.var != var) continue;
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
