// derrrecord: the single process-wide error record behind dseterr, derror
// and derrmsg. Private to the err family.
#pragma once

#include <cstdint>
#include <source_location>

#include "err/derror.h"

struct ErrorRecord {
  int16_t code = 0;                  // last error code, 0 before the first
  char name[derr::kNameChars + 1] = {};  // all zero when the error has no name
  int32_t detail = 0;                // system error number, record or index number
  int16_t pending = 0;               // 1 from dseterr until the next derror
};

ErrorRecord& error_record();

// Where the last dseterr was called from; kept apart from the record.
std::source_location& error_location();
