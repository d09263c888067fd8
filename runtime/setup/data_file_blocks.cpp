// data_file_blocks: the blocks the data files' set-up takes, listed so that
// the release gives back each of them whatever became of the references
// (record buffers are exchanged as records become current).
#include <cstdlib>
#include <vector>

#include "data/file_chain.h"
#include "data/selection_input.h"
#include "data/selection_state.h"
#include "guarded_alloc.h"
#include "runtime.h"
#include "setup/setup_data_files.h"
#include "values/value_env.h"

namespace {

// The lists are never destroyed: the blocks stay reachable through them
// until the release, also while the process ends.
std::vector<void*>& blocks() {
  static auto* list = new std::vector<void*>;
  return *list;
}

// The pairs of slots made for fields, each the start of its block.
std::vector<Value*>& slot_pairs() {
  static auto* list = new std::vector<Value*>;
  return *list;
}

bool owns_slot(const Value* slot) {
  for (const Value* pair : slot_pairs())
    if (slot == pair || slot == pair + 1) return true;
  return false;
}

bool is_data_file(const FileSymbol& f) { return f.name[0] != '_'; }

// The run whose blocks these are; they are given back at exit too, so that
// a leak check sees only real leaks (a text that a field was assigned sits
// in a packed Value, where a scanner does not look for pointers).
Runtime* g_run = nullptr;

void release_at_exit() {
  if (g_run != nullptr) release_data_files(*g_run);
}

}  // namespace

void adopt_data_files(Runtime& rt) {
  static bool registered = false;
  if (!registered) std::atexit(release_at_exit);
  registered = true;
  g_run = &rt;
}

void* data_file_block(size_t bytes, const char* purpose) {
  blocks().reserve(blocks().size() + 1);  // room first: the block is never lost
  void* p = guarded_alloc(bytes, purpose);
  blocks().push_back(p);
  return p;
}

Value* data_field_slots() {
  slot_pairs().reserve(slot_pairs().size() + 1);
  auto* pair = static_cast<Value*>(data_file_block(2 * sizeof(Value), "value structure"));
  slot_pairs().push_back(pair);
  return pair;
}

void release_data_files(Runtime& rt) {
  if (g_run == &rt) g_run = nullptr;
  for (int i = 0; i < rt.image.file_count; ++i) {
    FileSymbol& f = rt.image.files[i];
    if (!is_data_file(f)) continue;
    for_each_field(rt, i, [](VarSymbol& v) {
      for (Value** ref : {&v.value, &v.other_value}) {
        Value* slot = *ref;
        if (!owns_slot(slot)) continue;  // not made here (a test's, or one made later)
        // A text assigned to a field is a block of the slot's own.
        if (!(v.flags & kVarArray) && is_text_type(slot->type) && (slot->flags & kValueOwned))
          values_free(value_text(*slot));
        *ref = nullptr;
      }
    });
    clear_match_list(f);
    release_sort_keys(f);
    selection_input_close(f.selection_input);
    f.selection_input = nullptr;
    f.buffer_a = f.buffer_b = nullptr;
    f.buffer_bytes = 0;
    f.field_steps = nullptr;
    f.field_step_count = 0;
    f.key_descriptors = nullptr;
    f.lookup_pattern = nullptr;
  }
  for (void* p : blocks()) std::free(p);
  blocks().clear();
  blocks().shrink_to_fit();
  slot_pairs().clear();
  slot_pairs().shrink_to_fit();
}
