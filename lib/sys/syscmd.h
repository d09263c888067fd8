// syscmd: running a command line through the command interpreter, or a
// program by itself, and quoting file names for the command lines that
// are run that way.
#pragma once

#include <cstddef>

namespace sys {

// Runs line through the command interpreter and waits for it to end. The
// interpreter is the file named by COMSPEC when that variable is set, and
// /bin/sh when it is not; it is started as `INTERPRETER -c LINE` in this
// process's environment, with the whole line. When COMSPEC is set but names
// no existing file, "\r\nCannot find COMMAND.COM\r\n" goes to handle 2 and
// nothing is started.
//
// Returns the interpreter's exit status (128 plus the signal number when a
// signal ended it), or -1 when it could not be found or started. The child
// is always waited for, interrupted waits included, so none is left behind.
// Output this process has buffered is not flushed first: the caller does
// that when the child writes to the same place.
int system(const char* line);

// Starts the program words[0] (looked for on the PATH when it has no
// "/"), with the null-terminated words as its arguments, in this process's
// environment, and waits for it to end. Returns its exit status (128 plus
// the signal number when a signal ended it, and not 0 when it could not
// be waited for), or -1 when it could not be started at all (not found,
// not executable, not a program the system runs by itself), so that the
// caller can fall back to the command interpreter. Buffered output is not
// flushed first.
int run_program(const char* const* words);

// Writes text into out (size bytes, always terminated when size > 0) in a
// form that the shell reads back as exactly one word with exactly that text:
// unchanged when it is made only of letters, digits and the characters
// / . _ - + , : @ % =, otherwise between single quotes, each ' inside
// written as '\''. Returns the length of the whole quoted form (without the
// terminator), like snprintf: when that is size or more, out holds only its
// beginning and a larger buffer is needed.
size_t shell_quote(char* out, size_t size, const char* text);

}  // namespace sys
