// keyed_lookup: the expression code 94, a lookup of a record by key inside
// an expression. Its operand words follow the code: the kind (51 a field,
// 52 an element of an array field, then its subscript expression) and the
// VAR index of the field to fetch. The field's file is looked up by its
// primary key, which must be one field the report declares, with the value
// on top of the ValueStack as the key.
//
// Found: the record becomes the file's current record as if it had been
// read (its breaks and totals run), and the field replaces the key on the
// stack. Not found, or a file that cannot be looked up: the key stays on
// the stack as the result, and the file's Eof and Error tell why.
#pragma once

struct Runtime;

// nesting: the subscripts being evaluated around this code.
void keyed_lookup(Runtime& rt, int nesting);
