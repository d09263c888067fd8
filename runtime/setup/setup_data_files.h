// setup_data_files: the set-up of a report's data files before the first
// statement runs. Each step prints its own warnings and returns the number
// of failures it counted; the set-up goes on through every file so that all
// the problems of a report are listed in one run.
//
//   open_data_file:   dlopen ("u" when the report changes the file), the
//                     whole-file lock for such a file (refused when another
//                     file was renamed over it before the lock), the selection input
//                     (standard input for the -s file), the temporary file;
//   setup_field_list: binds the fields to the dictionary, lays them out at
//                     aligned offsets in two record buffers and sets the
//                     library's field list; the fields start with the
//                     values of an empty record;
//   setup_key_descriptors: one descriptor per key of the file, and the
//                     keyed lookup pattern.
#pragma once

#include <cstddef>

struct Runtime;
struct Value;

// The most fields a data file's field list holds.
inline constexpr int kMaxFields = 511;

int open_data_file(Runtime& rt, int file);
int setup_field_list(Runtime& rt, int file);
int setup_key_descriptors(Runtime& rt, int file);

// The run whose data files are set up (once, before the first step).
void adopt_data_files(Runtime& rt);

// A zero-filled block for the data files' state, given back by
// release_data_files (the purpose names it when memory runs out).
void* data_file_block(size_t bytes, const char* purpose);

// Two zero-filled value structures for a field (its value and other value).
Value* data_field_slots();

// Closes what the set-up opened and gives back every block it took: the
// slots of the data files' fields (with texts assigned to them), record
// buffers, element tables, key descriptors and lookup patterns, and the
// selection inputs. The files themselves are closed by the clean-up.
void release_data_files(Runtime& rt);
