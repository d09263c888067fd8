// dtdict: the dictionary of an open data file (owned by the file), or
// nullptr with 1008 when the handle is not an open file.
#include "d/d.h"
#include "dt/dt.h"

Dictionary* dtdict(FileControlBlock* file) {
  if (dcheck(file, 0) == 0) return nullptr;
  return file->dictionary.get();
}
