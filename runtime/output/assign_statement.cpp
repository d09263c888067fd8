// assign_statement: Assign (opcode 51, a whole variable) and Assign to an
// array element (opcode 52). A change goes the way a record read goes: the
// new value into the previous slot, the footings that watch the variable,
// the slots exchanged, the totals, the headings.
#include <cstring>

#include "guarded_alloc.h"
#include "interpreter.h"
#include "messages.h"
#include "opcodes.h"
#include "output/breaks.h"
#include "output/operand_value.h"
#include "output/setup_variables.h"
#include "output/totals.h"
#include "runtime.h"
#include "statements/statements.h"
#include "values/array_values.h"
#include "values/scratch_text.h"
#include "values/value_env.h"
#include "values/value_heap.h"

namespace {

// slot := x; a string is copied into a heap block the slot owns.
// The new text is made before the old one goes, so that a failed allocation
// (a fatal error) leaves the slot holding a live text for the release.
void store_whole(Value& slot, const Value& x) {
  char* old = is_text_type(slot.type) && (slot.flags & kValueOwned) ? value_text(slot) : nullptr;
  if (x.type == ValueType::String) {
    const char* t = value_text(x);
    const size_t n = t ? std::strlen(t) : 0;
    char* copy = static_cast<char*>(guarded_alloc(n + 1, "new string value"));
    if (n) std::memcpy(copy, t, n);
    values_free(old);
    slot.type = ValueType::String;
    slot.flags = kValueOwned;
    value_set_text(slot, copy);
  } else {
    values_free(old);
    slot.type = x.type;
    slot.flags &= static_cast<uint16_t>(~kValueOwned);
    value_copy_payload(slot, x);
  }
}

// After an assignment the previous store equals the current one; each store
// of a text array keeps texts of its own.
void copy_store(VarSymbol& v) {
  Value& cur = *v.value;
  Value& prev = *v.other_value;
  if (cur.flags & kValueUnallocated) return;
  void* from = value_text(cur);
  void* to = value_text(prev);
  if (from == nullptr || to == nullptr || from == to) return;
  if (v.type == ValueType::String || v.type == ValueType::Char) {
    char** src = static_cast<char**>(from);
    char** dst = static_cast<char**>(to);
    for (int i = 0; i < v.elements; ++i) {
      if (!(prev.flags & kValueOwned)) {
        // A data file's array: each element has its place in the record
        // buffer's text area (Esize characters and a terminator).
        if (dst[i] != nullptr && v.esize > 0) {
          const size_t n = src[i] ? strnlen(src[i], static_cast<size_t>(v.esize)) : 0;
          if (n) std::memmove(dst[i], src[i], n);
          std::memset(dst[i] + n, 0, static_cast<size_t>(v.esize) + 1 - n);
        }
        continue;
      }
      char* copy = src[i] ? value_string_new(src[i], std::strlen(src[i])) : nullptr;
      if (dst[i] && (prev.flags & kValueOwned)) values_free(dst[i]);
      dst[i] = copy;
    }
  } else if (v.length > 0) {
    std::memcpy(to, from, static_cast<size_t>(v.length));
  }
}

}  // namespace

void assign_statement(Runtime& rt, int16_t opcode) {
  const int16_t index = next_word(rt);
  VarSymbol& v = rt.image.vars[index];
  Value subscript{};
  const bool element = opcode == static_cast<int16_t>(Op::AssignElement);
  if (!element) {
    if (rt.settings.trace) trace(rt, "Assign\t%d = %s\n", index, v.name);
    const Value x = operand_value(rt);
    if (v.flags & kVarArray) {
      // Nothing was stored, so nothing changed: no breaks, totals or copy.
      warning("can't assign to entire array `%s'\n", v.name);
      scratch_reset();
      return;
    }
    if (v.other_value == nullptr) {
      // A parameter or special variable has one slot and no breaks.
      if (v.value == nullptr) v.value = new_lone_slot(rt);
      store_whole(*v.value, x);
      scratch_reset();
      return;
    }
    store_whole(*v.other_value, x);
  } else {
    if (rt.settings.trace) trace(rt, "Assign\t%d %s, subscript=\n", index, v.name);
    subscript = operand_value(rt);
    if (rt.settings.trace) trace(rt, "\t\tNew contents =\n");
    const Value x = operand_value(rt);
    if (v.value == nullptr || v.other_value == nullptr) {
      array_store(v, subscript, x, true);
      scratch_reset();
      return;
    }
    array_store(v, subscript, x, false);
  }
  const int16_t file = static_cast<int16_t>(rt.var_file);
  run_breaks(rt, end_breaks(), file, &v);
  std::swap(v.value, v.other_value);
  accumulate_totals(rt, v, *v.value, element ? &subscript : nullptr);
  run_breaks(rt, start_breaks(), file, &v);
  if (v.flags & kVarArray) copy_store(v);
  scratch_reset();
}
