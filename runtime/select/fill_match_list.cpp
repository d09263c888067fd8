// fill_match_list: the bounds of a SELECT condition for the key it reads by.
#include <cstring>

#include "runtime.h"
#include "select/condition_tree.h"
#include "select/match_list.h"
#include "values/value_heap.h"

namespace {

using namespace select_tree;

constexpr int kNoFile = -1;

bool is_data_file(const ReportImage& image, int file) {
  return file >= 0 && file < image.file_count && image.files[file].name[0] != '_';
}

// The position of the field among d's first `limit` components, or -1.
int component_position(const KeyDescriptor& d, int field, int limit) {
  for (int j = 0; j < limit && j < d.components && j < kKeyComponents; ++j)
    if (d.component[j] == field) return j;
  return -1;
}

// A Value that the slot owns, made from a value leaf.
Value* bound_value(const ReportImage& image, int node) {
  const int16_t index = leaf_index(image, node);
  switch (node_code(image, node)) {
    case kConstant: {
      Value* v = value_structure_new();
      *v = number_value(ValueType::Real, image.constants[index]);
      return v;
    }
    case kString: {
      Value* v = value_structure_new();
      *v = string_value(image.strings[index]);
      return v;
    }
    default: {
      VarSymbol& field = image.vars[index];
      if (field.value == nullptr) return value_structure_new();  // no value: reads as 0
      const std::size_t width = static_cast<std::size_t>(field.esize > 0 ? field.esize : 0);
      if (field.value->type == ValueType::String && field.file != kNoFile && is_data_file(image, field.file)) {
        // A string in a record buffer fills its width without a terminator.
        const char* text = value_text(*field.value);
        const std::size_t n = text ? strnlen(text, width) : 0;
        Value* v = value_structure_new();
        v->type = ValueType::String;
        v->flags = kValueOwned;
        value_set_text(*v, value_string_new(text ? text : "", n));
        return v;
      }
      return value_copy_owned(*field.value, width);
    }
  }
}

void set_bound(Value*& slot_value, Value* v) {
  value_release(slot_value);
  slot_value = v;
}

class Filler {
 public:
  Filler(const ReportImage& image, int file, const KeyDescriptor& d, bool by_key)
      : image_(image), file_(file), d_(d), by_key_(by_key), f_(image.files[file]) {}

  // True when a comparison could not be turned into a bound.
  bool comparison(int node) {
    const int limit = by_key_ ? d_.components : d_.range_prefix;
    const int sides[2] = {node_left(image_, node), node_right(image_, node)};
    int key_side = -1, position = -1;
    for (int s = 0; s < 2 && key_side < 0; ++s) {
      const int field = field_of_leaf(image_, sides[s]);
      if (field < 0) continue;
      position = component_position(d_, field, limit);
      if (position >= 0) key_side = s;
    }
    if (key_side < 0) return true;
    const int value_side = sides[1 - key_side];
    if (!is_bound_value(image_, value_side, file_)) return true;
    const int16_t op = key_side == 1 ? mirrored(node_code(image_, node)) : node_code(image_, node);
    if (by_key_ && op != kEqual) return true;  // the key is looked up exactly

    KeySlot& slot = f_.lookup_pattern[position];
    if (op == kLess || op == kLessEqual) {
      if (slot.upper_op != 0) return true;  // the first upper bound stays
      slot.field = &image_.vars[d_.component[position]];
      slot.upper_op = op;
      set_bound(slot.upper, bound_value(image_, value_side));
    } else {
      slot.field = &image_.vars[d_.component[position]];
      slot.lower_op = op;
      set_bound(slot.lower, bound_value(image_, value_side));
    }
    f_.match_list = &f_.lookup_pattern[0];
    return false;
  }

  // Reading by index ends at the first record beyond an equality or upper
  // bound of component j; that holds only while components 0 to j-1 are
  // all fixed by equalities. Later equalities stay as lower bounds, later
  // upper bounds go. Returns true when a bound was weakened.
  bool keep_range_sound() {
    int fixed = 0;
    while (fixed < kKeyComponents && f_.lookup_pattern[fixed].field != nullptr &&
           f_.lookup_pattern[fixed].lower_op == kEqual)
      ++fixed;
    bool weakened = false;
    for (int j = fixed + 1; j < kKeyComponents; ++j) {
      KeySlot& slot = f_.lookup_pattern[j];
      if (slot.field == nullptr) break;
      if (slot.lower_op == kEqual) {
        slot.lower_op = kGreaterEqual;
        weakened = true;
      }
      if (slot.upper_op != 0) {
        value_release(slot.upper);
        slot.upper = nullptr;
        slot.upper_op = 0;
        weakened = true;
      }
    }
    return weakened;
  }

 private:
  const ReportImage& image_;
  int file_;
  const KeyDescriptor& d_;
  bool by_key_;
  FileSymbol& f_;
};

}  // namespace

bool fill_match_list(const ReportImage& image, int file, const KeyDescriptor& d, bool by_key, int tree) {
  if (tree == 0 || image.files[file].lookup_pattern == nullptr) return true;
  Filler filler(image, file, d, by_key);
  bool untested = false;
  each_conjunct(image, tree, [&](int node) {
    if (!is_comparison(node_code(image, node)) || filler.comparison(node)) untested = true;
  });
  if (!by_key && filler.keep_range_sound()) untested = true;
  return untested;
}
