// read_statement: READ (opcode 21): the next record of the file becomes
// current; at the end the footings of its last group run.
#include "data/data_file.h"
#include "interpreter.h"
#include "messages.h"
#include "statements/statements.h"

void read_statement(Runtime& rt) {
  const int file = next_word(rt);
  if (rt.settings.trace) trace(rt, "READ\tnext record, file: %s\n", rt.image.files[file].name);
  const bool found = read_next(rt, file) == 0;
  after_read_sequence(rt, file, found);
}
