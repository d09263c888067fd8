// field_codec: numbers in their stored form inside a record buffer or an
// array store, by type and element size (little-endian):
//   integer, long integer: 16-bit when the size is 2, else 32-bit;
//   real, money: a double when the size is 8, else a single;
//   date, time: 32-bit; boolean: one signed byte.
// Sizes other than these decode as 0 and encode nothing.
#pragma once

#include "values/value.h"

// The stored number at place as a double.
double decode_field_number(int type, int size, const unsigned char* place);

// Writes value, converted to the type first (value_as_long, value_as_real,
// value_as_money, value_as_date, value_as_time, value_as_boolean).
void encode_field_number(int type, int size, const Value& value, unsigned char* place);
