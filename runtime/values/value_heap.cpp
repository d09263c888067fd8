// value_heap: allocation, copy and release of value structures.
#include "values/value_heap.h"

#include <cstring>

#include "values/scratch_text.h"
#include "values/value_env.h"

Value* value_structure_new() {
  return static_cast<Value*>(values_alloc(sizeof(Value), "value structure"));
}

// The extra byte stays zero from the allocation and ends the text; null text leaves the whole
// block zero.
char* value_string_new(const char* text, std::size_t len) {
  char* block = static_cast<char*>(values_alloc(len + 1, "value string"));
  if (text && len) std::memcpy(block, text, len);
  return block;
}

Value* value_copy_owned(Value& v, std::size_t len) {
  Value* copy = value_structure_new();
  copy->type = v.type;
  if (v.type == ValueType::String) {
    const char* t = value_text_ref(v);
    std::size_t n = t ? std::strlen(t) : 0;
    set_text_ref(*copy, value_string_new(t, n));
    copy->flags = kValueOwned;
  } else if (v.type == ValueType::Char) {
    const char* t = value_text_ref(v);
    std::size_t n = 0;
    if (t) {
      while (n < len && t[n] != '\0') ++n;
      while (n > 0 && t[n - 1] == ' ') --n;
    }
    // Sized by len, not by the text kept: with len 5, "ab   " is stripped to n = 2 and the block
    // holds "ab" and four zero bytes.
    char* block = value_string_new(nullptr, len);
    if (n) std::memcpy(block, t, n);
    set_text_ref(*copy, block);
    copy->flags = kValueOwned;
  } else {
    copy->payload = v.payload;
  }
  // Must follow the copying above, which still reads v's text. Owned is cleared with the free so
  // that a later release does not free the block again.
  if (v.flags & kValueResetAfterCopy) {
    if (is_text_type(v.type) && (v.flags & kValueOwned)) values_free(value_text_ref(v));
    v.flags &= ~kValueOwned;
    set_number(v, 0.0);
  }
  return copy;
}

// Only a string's text is duplicated; a char's payload is copied as it stands.
Value* value_copy_temporary(const Value& v) {
  Value* copy = value_structure_new();
  copy->type = v.type;
  if (v.type == ValueType::String) {
    const char* t = value_text_ref(v);
    set_text_ref(*copy, scratch_copy(t, t ? std::strlen(t) : 0, false));
  } else {
    copy->payload = v.payload;
  }
  return copy;
}

void value_release(Value* v) {
  if (!v) return;
  if (is_text_type(v->type) && (v->flags & kValueOwned)) values_free(value_text_ref(*v));
  values_free(v);
}

