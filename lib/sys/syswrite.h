// syswrite: the library's write routine, for its own output to a handle
// (messages to handle 2).
#pragma once

#include <cstddef>

namespace sys {

// Writes all n bytes of buf to handle fd, going on after interrupted and
// partial writes. Returns n, or -1 with errno set when the system refuses
// the write (what was written before the failure stays written).
long write_bytes(int fd, const void* buf, size_t n);

}  // namespace sys
