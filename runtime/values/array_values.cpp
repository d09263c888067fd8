// array_values: array_fetch, array_store and array_allocate.
#include "values/array_values.h"

#include <climits>
#include <cstring>

#include "report_image.h"
#include "values/field_codec.h"
#include "values/scratch_text.h"
#include "values/value_access.h"
#include "values/value_env.h"
#include "values/value_heap.h"

namespace {

Value* slot_of(VarSymbol& var, bool use_current) { return use_current ? var.value : var.other_value; }

// Stores are unusable when the slot is missing, has no store yet, or its
// store reference is empty (an array field before its record is loaded).
bool has_store(const Value* slot) {
  return slot && !(slot->flags & kValueUnallocated) && slot->payload.text != nullptr;
}

// Element index (from 0) of the subscript, or -1 after the warning.
int element_index(VarSymbol& var, const Value& subscript) {
  if (!(var.flags & kVarArray)) {
    values_warning("`%s' is not an array\n", var.name);
    return -1;
  }
  int i = value_as_int(subscript) - 1;
  if (i < 0 || i >= var.elements) {
    values_warning("subscripting error on `%s'\n", var.name);
    return -1;
  }
  return i;
}

Value real_zero() { return number_value(ValueType::Real, 0.0); }

}  // namespace

void array_fetch(VarSymbol& var, const Value& subscript, Value& out, bool use_current) {
  out.flags = 0;
  Value* slot = slot_of(var, use_current);
  int i = element_index(var, subscript);
  if (i < 0) {
    out = real_zero();
    return;
  }
  if (!has_store(slot)) {
    if (values_verbose()) values_warning("`%s[%d]' is undefined", var.name, i);
    out = real_zero();
    return;
  }
  out.type = slot->type;
  out.flags = slot->flags & ~(kValueOwned | kValueArray);
  if (slot->type == ValueType::None) {
    set_number(out, 0.0);
  } else if (is_text_type(slot->type)) {
    char** table = reinterpret_cast<char**>(slot->payload.text);
    const char* text = table[i];
    if (slot->type == ValueType::Char) {
      text = scratch_copy(text, var.esize > 0 ? var.esize : 0, true);
      out.type = ValueType::String;
    }
    set_text_ref(out, text);
  } else {
    const unsigned char* store = reinterpret_cast<unsigned char*>(slot->payload.text);
    set_number(out, decode_field_number(slot->type, var.esize, store + static_cast<long>(i) * var.esize));
  }
}

void array_allocate(VarSymbol& var, int t) {
  if (t == ValueType::Char) t = ValueType::String;
  int n = var.elements > 0 ? var.elements : 0;
  int esize = t == ValueType::String ? 1 : value_type_size(t);
  std::size_t bytes = t == ValueType::String ? n * sizeof(char*) : static_cast<std::size_t>(n) * esize;
  Value* slots[2] = {var.value, var.other_value};
  for (Value* slot : slots) {
    if (!slot) continue;
    slot->type = static_cast<int16_t>(t);
    set_text_ref(*slot, static_cast<char*>(values_alloc(bytes, "value array")));
    slot->flags = (slot->flags & ~kValueUnallocated) | kValueOwned;
  }
  var.type = static_cast<int16_t>(t);
  var.esize = static_cast<int16_t>(esize);
  long length = static_cast<long>(n) * esize;
  var.length = static_cast<int16_t>(length > SHRT_MAX ? SHRT_MAX : length);
}

void array_store(VarSymbol& var, const Value& subscript, const Value& value, bool use_current) {
  Value* slot = slot_of(var, use_current);
  int i = element_index(var, subscript);
  if (i < 0 || !slot) return;
  if (slot->flags & kValueUnallocated) array_allocate(var, value.type);
  if (!has_store(slot)) return;

  if (var.type == ValueType::String || var.type == ValueType::Char) {
    const char* t = value_as_text(value);
    char** table = reinterpret_cast<char**>(slot->payload.text);
    if (slot->flags & kValueOwned) {
      std::size_t n = std::strlen(t);
      char* old = table[i];
      if (old && std::strlen(old) == n) {
        std::memmove(old, t, n);  // same length: the block is reused
      } else {
        // The new block is filled before the old one is freed: the text
        // may be the element's own.
        char* block = value_string_new(t, n);
        values_free(old);
        table[i] = block;
      }
      if (var.type == ValueType::Char) {
        // A char array owned by a report variable holds terminated texts.
        table[i][n] = '\0';
      }
    } else {
      // An array field of a data file: the element's place in the record.
      std::size_t n = var.esize > 0 ? var.esize : 0;
      char* place = table[i];
      if (!place) return;
      std::size_t len = strnlen(t, n);
      std::memmove(place, t, len);
      std::memset(place + len, var.type == ValueType::Char ? ' ' : '\0', n - len);
    }
    return;
  }
  unsigned char* store = reinterpret_cast<unsigned char*>(slot->payload.text);
  encode_field_number(var.type, var.esize, value, store + static_cast<long>(i) * var.esize);
}
