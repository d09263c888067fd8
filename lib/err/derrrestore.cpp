// derrrestore: puts back a copy of the error record taken by derrsave, so
// that an error a routine expected and mended leaves no trace.
#include "err/derror.h"
#include "err/derrrecord.h"

void derrrestore(const ErrorRecord& saved) { error_record() = saved; }
