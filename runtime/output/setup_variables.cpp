// setup_variables: the slots of the run's special variables, parameters and
// report variables.
#include "output/setup_variables.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "conv/conv.h"
#include "guarded_alloc.h"
#include "messages.h"
#include "output/breaks.h"
#include "output/totals.h"
#include "runtime.h"

namespace {

// Walks the variable chain of a FILE entry (chains end: the loader checked).
template <class F>
void for_each_in_chain(Runtime& rt, int file, F f) {
  if (file < 0 || file >= rt.image.file_count) return;
  for (int i = rt.image.files[file].var_link; i >= 0 && i < rt.image.var_count; i = rt.image.vars[i].link)
    f(rt.image.vars[i]);
}

// The slots live until the process ends; they are taken from blocks that
// these roots keep reachable.
Value* g_parameter_slots = nullptr;
Value* g_variable_slots = nullptr;

int chain_length(Runtime& rt, int file) {
  int n = 0;
  for_each_in_chain(rt, file, [&](VarSymbol&) { ++n; });
  return n;
}

Value* new_slots(Value*& root, int n) {
  std::free(root);
  root = static_cast<Value*>(guarded_alloc(static_cast<size_t>(n > 0 ? n : 1) * sizeof(Value), "value structure"));
  return root;
}

// Owned texts and array stores of one slot.
void release_slot(const VarSymbol& v, Value* slot) {
  if (slot == nullptr) return;
  if (v.flags & kVarArray) {
    if ((slot->flags & kValueUnallocated) || value_text(*slot) == nullptr) return;
    if (is_text_type(v.type) && (slot->flags & kValueOwned)) {
      char** table = reinterpret_cast<char**>(value_text(*slot));
      for (int i = 0; i < v.elements; ++i) std::free(table[i]);
    }
    std::free(value_text(*slot));
  } else if (is_text_type(slot->type) && (slot->flags & kValueOwned)) {
    std::free(value_text(*slot));
  }
  *slot = number_value(ValueType::None, 0.0);
}

Runtime* g_run = nullptr;

// What lives until the end of the run is given back at exit, so that a leak
// check sees only real leaks (a text reference inside a packed Value is not
// where a scanner looks for pointers).
void release_at_exit() {
  if (g_run != nullptr) release_report_variables(*g_run);
}

// The run whose set-up is made; what an earlier run (a test's) made goes.
void adopt_run(Runtime& rt) {
  static bool registered = false;
  if (!registered) std::atexit(release_at_exit);
  registered = true;
  if (g_run != nullptr && g_run != &rt) release_report_variables(*g_run);
  g_run = &rt;
}

void special(VarSymbol& v, int16_t type, double x, int16_t length = 0) {
  v.type = type;
  if (length) v.length = length;
  *v.value = number_value(type, x, v.flags);
}

}  // namespace

void setup_special_variables(Runtime& rt) {
  int32_t today = 0, now = 0;
  conv::gmttodt(std::time(nullptr), &today, &now);
  adopt_run(rt);
  Value* slot = new_slots(g_parameter_slots, chain_length(rt, rt.parm_file));
  for_each_in_chain(rt, rt.parm_file, [&](VarSymbol& v) {
    if (v.value == nullptr) v.value = slot++;
    // A special variable or parameter holds one value, never an element
    // store: an array flag on one (a damaged report) would make the array
    // routines take its number for a store reference.
    v.flags &= static_cast<uint16_t>(~kVarArray);
    const char* n = v.name;
    if (std::strcmp(n, "$page") == 0) special(v, ValueType::Integer, 1, 2);
    else if (std::strcmp(n, "$line") == 0) special(v, ValueType::Integer, 0, 2);
    else if (std::strcmp(n, "$column") == 0) special(v, ValueType::Integer, 1, 2);
    else if (std::strcmp(n, "$todays_date") == 0) special(v, ValueType::Date, today);
    else if (std::strcmp(n, "$todays_time") == 0) special(v, ValueType::Time, now);
    else if (std::strcmp(n, "$FALSE") == 0) special(v, ValueType::Boolean, 0.0);
    else if (std::strcmp(n, "$TRUE") == 0) special(v, ValueType::Boolean, 1.0);
    else if (const char* text = std::getenv(n[0] ? n + 1 : n)) {
      v.flags |= kVarOwnedText;
      v.type = ValueType::String;
      const size_t len = std::strlen(text);
      char* copy = static_cast<char*>(guarded_alloc(len + 1, "parameter value"));
      std::memcpy(copy, text, len);
      *v.value = string_value(copy, v.flags);
    } else {
      warning("unknown parameter: %s\n", n);
      special(v, ValueType::Real, 0.0);
    }
  });
}

void release_report_variables(Runtime& rt) {
  if (g_run != &rt) return;
  release_breaks();
  for (int i = 0; i < rt.image.var_count; ++i) {
    VarSymbol& v = rt.image.vars[i];
    if (v.file != rt.var_file && v.file != rt.parm_file) continue;
    release_slot(v, v.value);
    release_slot(v, v.other_value);
    v.value = v.other_value = nullptr;
  }
  std::free(g_parameter_slots);
  std::free(g_variable_slots);
  g_parameter_slots = g_variable_slots = nullptr;
  g_run = nullptr;
}

int setup_report_variables(Runtime& rt) {
  adopt_run(rt);
  Value* slot = new_slots(g_variable_slots, 2 * chain_length(rt, rt.var_file));
  for_each_in_chain(rt, rt.var_file, [&](VarSymbol& v) {
    if (v.value == nullptr) v.value = slot++;
    if (v.other_value == nullptr) v.other_value = slot++;
    if (v.total >= 0) return;  // set up with the totals
    const uint16_t flags = static_cast<uint16_t>(v.flags | kValueUnallocated);
    *v.value = number_value(v.type, 0.0, flags);
    *v.other_value = number_value(v.type, 0.0, flags);
  });
  return setup_totals(rt);
}
