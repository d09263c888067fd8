// cleanup: the one exit path for fatal errors, Ctrl-Break and the normal end.
// For every FILE entry that is a data file: close its library file (writing
// out its caches; the close also releases the lock of a file the report
// changed, after its last change is written), close its selection input and
// work file, delete its temporary file (which is also its work file).
#pragma once

struct Runtime;

// The run whose files the clean-up releases (nullptr: nothing to release).
void set_cleanup_runtime(Runtime* rt);

// False when a data file's close reported that changes kept in the
// library's caches could not be written (its message has been printed).
bool clean_up(Runtime& rt);

// Clean up the registered run once (later calls do nothing). A fatal error
// inside that clean-up ends it, deleting the temporary files that are left.
bool clean_up_registered();

// Clean up the registered run, flush the output and end the process; a
// failed close turns the status into 1.
[[noreturn]] void clean_up_and_exit(int status);

// Test seam: when set, clean_up_and_exit calls hook(status) instead of
// ending the process. The hook must not return (an in-process fuzzer throws
// from it to get back to its own loop). nullptr restores the normal exit.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);
