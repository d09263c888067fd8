// set_status: a file's Error, File-Full and end-of-file state after the
// library call whose result is its current record number.
#include "data/data_file.h"
#include "err/derror.h"
#include "runtime.h"

void set_status(FileSymbol& f, int operation) {
  drop_other_values_loaded();  // the call may have changed buffer A
  f.error = static_cast<int16_t>(f.record_number < 0 ? derror() : 0);
  f.file_full = f.error == derr::kFileFull ? 1 : 0;
  if (operation == kOperationRead && f.record_number < 0) f.eof_state = kEofAtEnd;
}
