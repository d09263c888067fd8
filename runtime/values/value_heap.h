// value_heap: value structures (Values on the heap) and their copies, for
// values that outlive a statement: variable slots and break copies.
#pragma once

#include <cstddef>

#include "values/value.h"

// A zero-filled value structure ("value structure").
Value* value_structure_new();

// A copy that owns its text: a string's text, or a char's text cut at len
// characters, terminated and stripped of trailing blanks, goes to a heap
// block of its own ("value string"). Flags of the copy: owned for texts,
// else 0. When v carries reset-after-copy, v's payload becomes 0.0.
Value* value_copy_owned(Value& v, std::size_t len);

// A copy whose string text goes to ScratchText (not owned); flags 0.
Value* value_copy_temporary(const Value& v);

// Frees the owned text, then the structure; nothing for null.
void value_release(Value* v);

// A heap copy of the text ("value string"), or of "" for null.
char* value_string_new(const char* text, std::size_t len);

