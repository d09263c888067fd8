// eval_codes: the expression codes that the evaluator's loop hands out:
// variable and array-element pushes, file status flags, date and time
// builders and parts. Each writes its trace text (Trace on) and leaves its
// result on the ValueStack.
#pragma once

#include <cstdint>

struct Runtime;

// Reads codes up to and including the end marker; nesting counts the
// subscripts being evaluated around this one.
void evaluate_nested(Runtime& rt, int nesting);

void push_variable(Runtime& rt, int var_index);
void push_element(Runtime& rt, int var_index, int nesting);
void push_file_status(Runtime& rt, int16_t code, int file_index);
void date_time_code(Runtime& rt, int16_t code);
