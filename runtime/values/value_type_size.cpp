// value_type_size: stored element size of each type code. (type_name,
// the printed name, is defined beside the table dump that prints it.)
#include "values/value.h"

namespace {

// Indexed by type code. DO NOT CHANGE the sizes: they are record layouts.
constexpr int kSizes[] = {0, 1, 2, 8, 4, 8, 1, 1, 4, 4};
}  // namespace

int value_type_size(int type) {
  return type >= 0 && type <= ValueType::LongInteger ? kSizes[type] : 0;
}

