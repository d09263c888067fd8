// dseterr: records a library error (code, name, detail) and marks it pending.
// Every failing routine of the library comes through here.
#include "err/derror.h"
#include "err/derrrecord.h"

#include <cstring>

ErrorRecord& error_record() {
  static ErrorRecord record;
  return record;
}

std::source_location& error_location() {
  static std::source_location where;
  return where;
}

void dseterr(int code, const char* name, long detail, std::source_location where) {
  ErrorRecord& r = error_record();
  r.code = static_cast<int16_t>(code);
  std::memset(r.name, 0, sizeof r.name);
  if (name != nullptr) std::strncpy(r.name, name, derr::kNameChars);
  r.detail = static_cast<int32_t>(detail);
  r.pending = 1;
  error_location() = where;
}

std::source_location derrwhere() { return error_location(); }
