// value_heap: allocation, copy and release of value structures.
#include "values/value_heap.h"

#include <cstddef>
#include <cstring>

#include "report_image.h"
#include "values/scratch_text.h"
#include "values/value_env.h"

// A value structure sits 4 bytes into a 16-byte block, so that its payload
// (at offset 4 in the Value) lies on an 8-byte boundary: leak checkers look
// for references to heap blocks only at such boundaries, and an owned text
// referenced from a misaligned payload would be reported as lost.
constexpr std::size_t kStructureOffset = 4;
constexpr std::size_t kStructureBlock = 16;
static_assert(kStructureOffset + sizeof(Value) <= kStructureBlock);
static_assert((kStructureOffset + offsetof(Value, payload)) % 8 == 0);

Value* value_structure_new() {
  char* block = static_cast<char*>(values_alloc(kStructureBlock, "value structure"));
  return reinterpret_cast<Value*>(block + kStructureOffset);
}

char* value_string_new(const char* text, std::size_t len) {
  char* block = static_cast<char*>(values_alloc(len + 1, "value string"));
  if (text && len) std::memcpy(block, text, len);
  return block;
}

Value* value_copy_owned(Value& v, std::size_t len) {
  Value* copy = value_structure_new();
  copy->type = v.type;
  if (v.type == ValueType::String) {
    const char* t = value_text(v);
    std::size_t n = t ? std::strlen(t) : 0;
    value_set_text(*copy, value_string_new(t, n));
    copy->flags = kValueOwned;
  } else if (v.type == ValueType::Char) {
    const char* t = value_text(v);
    std::size_t n = 0;
    if (t) {
      while (n < len && t[n] != '\0') ++n;
      while (n > 0 && t[n - 1] == ' ') --n;
    }
    char* block = value_string_new(nullptr, len);
    if (n) std::memcpy(block, t, n);
    value_set_text(*copy, block);
    copy->flags = kValueOwned;
  } else {
    value_copy_payload(*copy, v);
  }
  if (v.flags & kValueResetAfterCopy) {
    if (is_text_type(v.type) && (v.flags & kValueOwned)) values_free(value_text(v));
    v.flags &= ~kValueOwned;
    value_set_number(v, 0.0);
  }
  return copy;
}

Value* value_copy_temporary(const Value& v) {
  Value* copy = value_structure_new();
  copy->type = v.type;
  if (v.type == ValueType::String) {
    const char* t = value_text(v);
    value_set_text(*copy, scratch_copy(t, t ? std::strlen(t) : 0, false));
  } else {
    value_copy_payload(*copy, v);
  }
  return copy;
}

void value_release(Value* v) {
  if (!v) return;
  if (is_text_type(v->type) && (v->flags & kValueOwned)) values_free(value_text(*v));
  values_free(reinterpret_cast<char*>(v) - kStructureOffset);
}


void setup_variable_slots(VarSymbol& var) {
  for (Value** slot : {&var.value, &var.other_value}) {
    *slot = value_structure_new();
    (*slot)->type = var.type;
    (*slot)->flags = static_cast<uint16_t>(var.flags | kValueUnallocated);
  }
}
