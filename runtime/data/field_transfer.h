// field_transfer: a data-file field between a record buffer and a Value.
//
// Record buffers are laid out by the file's field list: each field at its
// Offset, Esize bytes per element, numbers little-endian (field_codec.h).
// Behind the record the buffer carries a text area: for every char or
// string field, in chain order, Esize + 1 bytes per element. A loaded text
// Value refers to its copy there, always terminated, so that a char field
// (blank-padded, no terminator) or a string field that fills its width is
// never read past its end, whoever reads it.
#pragma once

#include <cstddef>

#include "report_image.h"
#include "values/value.h"

// Bytes of the text area a field takes (0 for fields that are not texts).
inline size_t field_text_bytes(const VarSymbol& v) {
  if (!is_text_type(v.type)) return 0;
  const size_t width = v.esize > 0 ? static_cast<size_t>(v.esize) : 0;
  const size_t count = !(v.flags & kVarArray) ? 1 : v.elements > 0 ? static_cast<size_t>(v.elements) : 0;
  return count * (width + 1);
}

// Loads the field from record into slot: texts are copied into text (the
// field's place in the text area) and referred to, arrays refer to their
// elements (text arrays through the slot's element table), numbers are
// decoded. The slot's type and flags are set by the caller.
void load_field(const VarSymbol& v, Value& slot, const char* record, char* text);

// Stores value into the field's place in record: char blank-padded to
// Esize, string cut at Esize and zero-filled (no terminator when it fills
// the field), numbers converted to the field's type. Arrays are not stored.
void store_field(const VarSymbol& v, const Value& value, char* record);

// Writes the lowest key value of the field's type into its place (every
// element of an array): the value no key of that type sorts before.
void store_lowest_key(const VarSymbol& v, char* record);
