// tempfile: uniquely named temporary files. A name is the temporary
// directory (TMPDIR when set and not empty, else /tmp), "/", a two-character
// prefix, three base-32 digits of a process-wide counter and three base-32
// digits of the process number (digits "0123456789ABCDEFGHIJKLMNOPQRSTUV",
// least significant first, five bits each), with no extension: for example
// /tmp/sA000 and then /tmp/sA100 in the same process.
//
// A file is only ever made anew (O_CREAT | O_EXCL): when the name exists,
// the counter moves on and the next name is tried, so a file that someone
// else prepared under a coming name is never opened, followed or truncated.
#pragma once

#include <cstddef>

namespace sys {

// Digits of the counter and of the process number in a name.
inline constexpr int kTempDigits = 3;
// The counter's range: three base-32 digits.
inline constexpr int kTempCounterRange = 32 * 32 * 32;

// Forms a new name from prefix (its first two characters at most) into name
// (size bytes), creates the file with flags added to O_WRONLY | O_CREAT |
// O_EXCL and the permission mode (its owner bits only: a temporary file is
// never readable by others), and returns the open handle. -1 with errno
// when the name does not fit (ENAMETOOLONG), when every counter value names
// an existing file (EEXIST), or when the file cannot be created; name then
// holds the last name tried.
int temp_file_create(const char* prefix, char* name, size_t size, int mode, int flags);

// The name the next call would try first, without creating anything; false
// when it does not fit. For tests and messages.
bool temp_file_next_name(const char* prefix, char* name, size_t size);

// Makes a temporary file that has no name: created as above, opened for
// reading and writing, and removed at once, so that it goes away with its
// last handle whatever happens to the process. The handle, or -1 with errno.
int temp_file_anonymous();

}  // namespace sys
