// mark_condition_tree: the equality and range counts that the comparisons
// of a SELECT condition give each key component.

#include "runtime.h"
#include "select/condition_tree.h"
#include "select/key_analysis.h"

namespace {

using namespace select_tree;

void add_one(uint8_t& count) {
  if (count < UINT8_MAX) ++count;  // many conditions on one field stay "many"
}

void count_condition(KeyDescriptor* keys, int count, int field, int16_t op) {
  for (int i = 0; i < count; ++i) {
    KeyDescriptor& d = keys[i];
    for (int j = 0; j < d.components && j < kKeyComponents; ++j) {
      if (d.component[j] != field) continue;
      if (op == kEqual) {
        add_one(d.equality_count[j]);
        if (d.ordered) add_one(d.range_count[j]);
      } else if (d.ordered) {
        add_one(d.range_count[j]);
      }
    }
  }
}

// One comparison: the key side is the first key field of the file among
// the two operands; the other operand decides whether it gives a bound.
void mark_comparison(const ReportImage& image, int file, KeyDescriptor* keys, int count, int node) {
  int key_field = -1;
  bool key_on_right = false;
  bool usable = false;
  const int sides[2] = {node_left(image, node), node_right(image, node)};
  for (int s = 0; s < 2; ++s) {
    const int side = sides[s];
    const int field = field_of_leaf(image, side);
    if (field >= 0 && image.vars[field].file == file) {
      if ((image.vars[field].flags & kVarKey) && key_field < 0) {
        key_field = field;
        key_on_right = s == 1;
      }
      continue;  // another field of the same record fixes nothing
    }
    const int16_t c = node_code(image, side);
    if (c == kConstant || c == kField || c == kString) usable = is_bound_value(image, side, file);
  }
  if (key_field < 0 || !usable) return;
  const int16_t op = key_on_right ? mirrored(node_code(image, node)) : node_code(image, node);
  if (op == kEqual || op == kGreater || op == kGreaterEqual) count_condition(keys, count, key_field, op);
}

}  // namespace

void mark_condition_tree(const ReportImage& image, int file, KeyDescriptor* keys, int count, int tree) {
  if (tree == 0) return;
  each_conjunct(image, tree, [&](int node) {
    if (is_comparison(node_code(image, node))) mark_comparison(image, file, keys, count, node);
  });
}
