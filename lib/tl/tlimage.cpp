// tlimage: writes a before image, an after image or the file-closed record
// of a logged data file. Placeholder until the log writer lands: writes
// nothing.
#include "tl/tl.h"

int tlimage(FileControlBlock* file, int operation, int record_type) {
  (void)file;
  (void)operation;
  (void)record_type;
  return 1;
}
