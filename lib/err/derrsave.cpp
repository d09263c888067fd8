// derrsave: a copy of the error record as it stands, pending flag included,
// for derrrestore to put back.
#include "err/derror.h"
#include "err/derrrecord.h"

ErrorRecord derrsave() { return error_record(); }
