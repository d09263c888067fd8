// compare_values: the ordering of two Values: texts byte by byte (string
// literals holding "*" as wildcard patterns), everything else by number.
#include <cstring>

#include "values/operators.h"
#include "values/value_access.h"

namespace {

const char* text_of(const Value& v) {
  const char* t = value_text_ref(v);
  return t ? t : "";
}

bool is_pattern(const Value& v) {
  return (v.flags & kValueLiteral) && std::strchr(text_of(v), '*') != nullptr;
}

int compare_bytes(const char* a, const char* b) {
  int c = std::strcmp(a, b);  // strcmp compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int compare_values(const Value* a, const Value* b) {
  if (!a || !b) return 1;
  if (a->type == ValueType::String && b->type == ValueType::String) {
    if (is_pattern(*b)) return wildcard_compare(text_of(*a), text_of(*b));
    if (is_pattern(*a)) return -wildcard_compare(text_of(*b), text_of(*a));
    return compare_bytes(text_of(*a), text_of(*b));
  }
  if (is_text_type(a->type) && is_text_type(b->type)) {
    return compare_bytes(text_of(*a), text_of(*b));
  }
  double x = value_as_real(*a), y = value_as_real(*b);
  return x < y ? -1 : (x == y ? 0 : 1);
}

