// tlfile: writes the file-opened record of a logged data file. Placeholder
// until the log writer lands: writes nothing.
#include "tl/tl.h"

int tlfile(FileControlBlock* file, int record_type) {
  (void)file;
  (void)record_type;
  return 1;
}
