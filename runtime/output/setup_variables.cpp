// setup_variables: the slots of the run's special variables, parameters and
// report variables.
#include "output/setup_variables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "conv/conv.h"
#include "guarded_alloc.h"
#include "messages.h"
#include "output/breaks.h"
#include "output/totals.h"
#include "runtime.h"
#include "values/value_heap.h"

namespace {

// Walks the variable chain of a FILE entry (chains end: the loader checked).
template <class F>
void for_each_in_chain(Runtime& rt, int file, F f) {
  if (file < 0 || file >= rt.image.file_count) return;
  for (int i = rt.image.files[file].var_link; i >= 0 && i < rt.image.var_count; i = rt.image.vars[i].link)
    f(rt.image.vars[i]);
}

// The slots of the chains come from two blocks, one per chain; a slot made
// later for a variable off its file's chain (a damaged report's, reached by
// an assignment or a total) is a value structure of its own, listed here so
// that the release finds it. The list's room is taken with the variables'
// block: a run makes at most two such slots per variable.
struct SlotBlock {
  void* base = nullptr;    // the allocated block
  Value* slots = nullptr;  // its slots
  int count = 0;
};
SlotBlock g_parameter_slots;
SlotBlock g_variable_slots;
Value** g_lone_slots = nullptr;  // inside the variables' block, or a block of its own
bool g_lone_own_block = false;
int g_lone_count = 0;
int g_lone_room = 0;

int chain_length(Runtime& rt, int file) {
  int n = 0;
  for_each_in_chain(rt, file, [&](VarSymbol&) { ++n; });
  return n;
}

void free_block(SlotBlock& b) {
  std::free(b.base);
  b = SlotBlock{};
}

// A block of n slots (at least one) that starts with lone_bytes of room for
// the list of lone slots (a multiple of the pointer size).
Value* new_slots(SlotBlock& b, int n, size_t lone_bytes = 0) {
  free_block(b);
  const size_t count = static_cast<size_t>(n > 0 ? n : 1);
  b.base = guarded_alloc(lone_bytes + count * sizeof(Value), "value structure");
  b.slots = reinterpret_cast<Value*>(static_cast<char*>(b.base) + lone_bytes);
  b.count = static_cast<int>(count);
  return b.slots;
}

bool in_block(const SlotBlock& b, const Value* p) {
  return b.slots != nullptr && p >= b.slots && p < b.slots + b.count;
}

void forget_lone_slots() {
  if (g_lone_own_block) std::free(g_lone_slots);
  g_lone_slots = nullptr;
  g_lone_own_block = false;
  g_lone_count = g_lone_room = 0;
}

// The list into a block of its own, with room for more.
void move_lone_list() {
  const int room = g_lone_room > 0 ? 2 * g_lone_room : 16;
  auto* list = static_cast<Value**>(guarded_alloc(static_cast<size_t>(room) * sizeof(Value*), "value structure"));
  if (g_lone_count > 0) std::memcpy(list, g_lone_slots, static_cast<size_t>(g_lone_count) * sizeof(Value*));
  if (g_lone_own_block) std::free(g_lone_slots);
  g_lone_slots = list;
  g_lone_own_block = true;
  g_lone_room = room;
}

// A slot the release gives back: one of the blocks' or a listed structure
// (the list is sorted by then). Slots a caller put in place (a test's) stay.
bool run_owns(const Value* p) {
  if (p == nullptr) return false;
  if (in_block(g_parameter_slots, p) || in_block(g_variable_slots, p)) return true;
  return std::binary_search(g_lone_slots, g_lone_slots + g_lone_count, p);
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

Value* new_lone_slot(Runtime& rt) {
  adopt_run(rt);
  // No room taken at set-up: a test that runs statements without one.
  if (g_lone_count == g_lone_room) move_lone_list();
  Value* slot = value_structure_new();
  g_lone_slots[g_lone_count++] = slot;
  return slot;
}

void release_report_variables(Runtime& rt) {
  if (g_run != &rt) return;
  release_breaks();
  forget_totals_plan(rt);
  std::sort(g_lone_slots, g_lone_slots + g_lone_count);
  for (int i = 0; i < rt.image.var_count; ++i) {
    VarSymbol& v = rt.image.vars[i];
    for (Value** slot : {&v.value, &v.other_value}) {
      if (!run_owns(*slot)) continue;
      release_slot(v, *slot);
      *slot = nullptr;
    }
  }
  for (int i = 0; i < g_lone_count; ++i) value_release(g_lone_slots[i]);
  forget_lone_slots();
  free_block(g_parameter_slots);
  free_block(g_variable_slots);
  g_run = nullptr;
}

int setup_report_variables(Runtime& rt) {
  adopt_run(rt);
  // Room for the list of lone slots, two per variable, with the slots.
  const int room = 2 * (rt.image.var_count > 0 ? rt.image.var_count : 0);
  const size_t room_bytes = static_cast<size_t>(room) * sizeof(Value*);
  if (g_lone_count > 0 && !g_lone_own_block) move_lone_list();  // it lives in the block that goes
  Value* slot = new_slots(g_variable_slots, 2 * chain_length(rt, rt.var_file), room_bytes);
  if (g_lone_count == 0 && !g_lone_own_block) {
    g_lone_slots = static_cast<Value**>(g_variable_slots.base);
    g_lone_room = room;
  }
  for_each_in_chain(rt, rt.var_file, [&](VarSymbol& v) {
    if (v.value == nullptr) v.value = slot++;
    if (v.other_value == nullptr) v.other_value = slot++;
    if (v.total >= 0) return;  // set up with the totals
    const uint16_t flags = static_cast<uint16_t>(v.flags | kValueUnallocated);
    *v.value = number_value(v.type, 0.0, flags);
    *v.other_value = number_value(v.type, 0.0, flags);
  });
  const int errors = setup_totals(rt);
  plan_totals(rt);
  return errors;
}
