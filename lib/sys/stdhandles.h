// stdhandles: keeps the standard handles 0, 1 and 2 taken before a program
// opens any file. A program started with one of them closed (from cron, a
// daemon, `>&-`) would otherwise get that number for its first open file,
// and output meant for the closed handle would land in a data, index or log
// file.
#pragma once

namespace sys {

// Every program of ours calls this first, before it opens anything. Each
// of handles 0, 1 and 2 that is closed is opened on /dev/null in the
// direction it is not used in: standard input write-only, standard output
// and error read-only. The number is then taken, and a read of standard
// input or a write to standard output or error still fails (EBADF) as it
// would on the closed handle, so output meant for a closed handle is a
// write error, never silently dropped. Returns 0, or -1 with errno when
// /dev/null cannot be opened (the program must then stop at once).
int keep_standard_handles();

}  // namespace sys
