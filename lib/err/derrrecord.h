// derrrecord: the single process-wide error record behind dseterr, derror,
// derrmsg, derrsave and derrrestore. Private to the err family.
#pragma once

#include <cstdint>
#include <source_location>

#include "err/derror.h"

ErrorRecord& error_record();

// Where the last dseterr was called from; kept apart from the record.
std::source_location& error_location();
