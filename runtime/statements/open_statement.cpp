// open_statement: Open (opcode 20). Reading of the file starts again from
// its first record, with the strategy, condition and match list that SELECT
// left; the first record found becomes current.
#include "data/data_file.h"
#include "err/derror.h"
#include "interpreter.h"
#include "messages.h"
#include "statements/statements.h"

void open_statement(Runtime& rt) {
  const int file = next_word(rt);
  FileSymbol& f = rt.image.files[file];
  if (rt.settings.trace) trace(rt, "Open file: %s\n", f.name);
  reset_read_state(f, false);
  derror();
  if (read_next(rt, file) == 1) return;  // no record: nothing loaded, no break check
  after_read_sequence(rt, file, true);
}
