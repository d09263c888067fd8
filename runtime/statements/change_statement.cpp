// change_statement: the common steps of INSERT, UPDATE and DELETE.
#include "statements/change_statement.h"

#include <cstring>

#include "d/d.h"
#include "d/drec.h"
#include "data/data_file.h"
#include "err/derror.h"
#include "interpreter.h"
#include "messages.h"
#include "runtime.h"

namespace {

const char* trace_text(int operation) {
  switch (operation) {
    case kOperationInsert: return "INSERT\tcurrent record, file: %s\n";
    case kOperationUpdate: return "UPDATE\tcurrent record, file: %s\n";
    default: return "DELETE\tcurrent record, file: %s\n";
  }
}

// Returns what the library call returns, or -1 with kNotOpen set for a file without a handle or
// buffer. Insert and update pass buffer A, while ddelete gets only the file handle.
int32_t change(FileSymbol& f, int operation) {
  if (f.library_file == nullptr || f.buffer_a == nullptr) {
    dseterr(derr::kNotOpen);  // a pseudo-file: no data file to change
    return -1;
  }
  auto* a = reinterpret_cast<uint8_t*>(f.buffer_a);
  switch (operation) {
    case kOperationInsert: return dinsert(a, f.library_file);
    case kOperationUpdate: return dupdate(a, f.library_file);
    default: return ddelete(f.library_file);
  }
}

}  // namespace

void change_statement(Runtime& rt, int operation) {
  // Clears any error left from earlier, so that the status set below reflects this change alone.
  derror();
  const int file = next_word(rt);
  FileSymbol& f = rt.image.files[file];
  if (rt.settings.trace) trace(rt, trace_text(operation), f.name);
  // Must precede the change, since dinsert and dupdate take the record from buffer A.
  store_values(rt, file);
  f.record_number = change(f, operation);
  set_status(f, operation);
  // Zeroing the record bytes makes the load below give the other values of an empty record.
  if (operation == kOperationDelete && f.buffer_a != nullptr && f.record_length > 0)
    std::memset(f.buffer_a, 0, static_cast<size_t>(f.record_length));
  load_other_values(rt, file);
}
