// type_name: printed name and stored element size of each type code.
#include "values/value.h"

namespace {
struct TypeInfo {
  const char* name;
  int size;
};
// Indexed by type code. DO NOT CHANGE the sizes: they are record layouts.
constexpr TypeInfo kTypes[] = {
    {"", 0},        {"char", 1},   {"integer", 2}, {"real", 8}, {"date", 4},
    {"money", 8},   {"boolean", 1}, {"string", 1}, {"time", 4}, {"integer", 4},
};
}  // namespace

const char* type_name(int type) {
  return type >= 0 && type <= ValueType::LongInteger ? kTypes[type].name : "";
}

int value_type_size(int type) {
  return type >= 0 && type <= ValueType::LongInteger ? kTypes[type].size : 0;
}

