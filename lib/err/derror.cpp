// derror: returns the pending error code and lowers the pending flag, or 0
// when no error is pending. The record itself is kept.
#include "err/derror.h"
#include "err/derrrecord.h"

int derror() {
  ErrorRecord& r = error_record();
  if (r.pending == 0) return 0;
  r.pending = 0;
  return r.code;
}
