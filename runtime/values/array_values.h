// array_values: elements of array variables. Both value slots of an array
// variable hold an array Value whose payload refers to that slot's element
// store: a table of text references for string (and char) elements, else
// #elem elements of Esize bytes in their stored form (field_codec.h).
//
// Misuse writes a warning and goes on: "`%s' is not an array\n",
// "subscripting error on `%s'\n", and with -v "`%s[%d]' is undefined".
#pragma once

#include "values/value.h"

struct VarSymbol;

// Element value_as_int(subscript) (counted from 1) of the current slot's
// store (use_current) or of the previous slot's, into out; real 0.0 when
// it cannot be read. A char element comes out as a string in ScratchText.
void array_fetch(VarSymbol& var, const Value& subscript, Value& out, bool use_current);

// Writes value into that element of the chosen store. The first store into
// a report array allocates both stores for the value's type.
void array_store(VarSymbol& var, const Value& subscript, const Value& value, bool use_current);

// Allocates both stores for element type t and sets the variable's Type,
// Esize and length. A char first value makes a string array.
void array_allocate(VarSymbol& var, int t);
