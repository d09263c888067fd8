// select_file: SELECT, from forgetting the old selection to the first
// record or the work file.
#include "select/select_file.h"

#include "data/data_file.h"
#include "data/selection_state.h"
#include "messages.h"
#include "opcodes.h"
#include "runtime.h"
#include "select/key_analysis.h"
#include "select/match_list.h"
#include "select/sort_keys.h"

namespace {

// The sort key list is wanted when there is a sort order and the key the
// file is read by does not give it.
bool needs_sort_keys(const FileSymbol& f, int count, int order_at) {
  if (order_at <= 0) return false;
  const int chosen = f.key_number >= 0 ? f.key_number : f.index_number;
  return !(chosen >= 0 && chosen < count && (f.key_descriptors[chosen].flags & kKeyDeliversSort));
}

void first_record(Runtime& rt, int file) {
  const bool found = read_next(rt, file) == 0;
  after_read_sequence(rt, file, found);
  clear_match_list(rt.image.files[file]);
}

}  // namespace

void select_file(Runtime& rt, const SelectOperands& op) {
  FileSymbol& f = rt.image.files[op.file];
  const bool all = op.mode == kSelectAll;
  trace(rt, "Match\t%s from file: %s\n", all ? "All records" : "First record", f.name);
  // Only data files have a record to read; the pseudo-files have none.
  if (f.library_file == nullptr || f.buffer_a == nullptr) return;

  reset_read_state(f, true);
  KeyDescriptor* keys = f.key_descriptors;
  const int count = keys != nullptr ? f.last_key + 1 : 0;
  reset_key_descriptors(keys, count);
  if (all) compute_sort_prefixes(rt.image, keys, count, op.sort);
  mark_condition_tree(rt.image, op.file, keys, count, op.tree);
  compute_key_prefixes(keys, count);

  const AccessPath path = choose_access_path(keys, count);
  f.key_number = static_cast<int16_t>(path.key_number);
  f.index_number = static_cast<int16_t>(path.index_number);
  if (path.key_number < 0) f.selection_condition = op.condition;
  const int chosen = path.key_number >= 0 ? path.key_number : path.index_number;
  const bool untested =
      chosen < 0 || fill_match_list(rt.image, op.file, keys[chosen], path.key_number >= 0, op.tree);
  if (untested) f.selection_condition = op.condition;

  if (!all) {
    first_record(rt, op.file);
    return;
  }
  if (!needs_sort_keys(f, count, op.sort)) return;
  if (sort_entry_count(rt, op.sort) == 0) return;  // an empty order asks for nothing
  if (sort_entry_count(rt, op.sort) > kSortKeyLimit) sort_failed(rt, op.file);
  f.sort_keys = build_sort_key_list(rt, op.sort);
  write_work_file(rt, op.file);
}
