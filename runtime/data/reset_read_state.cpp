// reset_read_state: a file back to "the next read is the first", and with
// whole its selection ended.
#include <unistd.h>

#include "data/data_file.h"
#include "data/selection_input.h"
#include "data/selection_state.h"
#include "runtime.h"

void reset_read_state(FileSymbol& f, bool whole) {
  f.eof_state = kEofReading;
  f.file_full = 0;
  f.error = 0;
  f.record_number = 0;
  if (!whole) return;
  if (f.selection_input != nullptr) {
    selection_input_close(f.selection_input);
    f.selection_input = nullptr;
    if (f.temp_name[0] != '\0') unlink(f.temp_name);
  }
  f.selection_condition = 0;
  release_sort_keys(f);
  f.key_number = -1;
  f.index_number = -1;
  clear_match_list(f);
}
