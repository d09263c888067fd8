// cleanup: the one exit path for fatal errors, Ctrl-Break and the normal end.
// For every FILE entry that is a data file: unlock it when marked locked,
// close its library file, delete its temporary file.
#pragma once

struct Runtime;

// The run whose files the clean-up releases (nullptr: nothing to release).
void set_cleanup_runtime(Runtime* rt);

void clean_up(Runtime& rt);

// Clean up the registered run once (later calls do nothing).
void clean_up_registered();

// Clean up the registered run, flush the output and end the process.
[[noreturn]] void clean_up_and_exit(int status);

// Test seam: when set, clean_up_and_exit calls hook(status) instead of
// ending the process. The hook must not return (an in-process fuzzer throws
// from it to get back to its own loop). nullptr restores the normal exit.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);
