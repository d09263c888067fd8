// value_env: the few runtime services the value layer and the evaluator use
// (the warning, fatal and trace printers, guarded allocation and the run
// settings they consult), gathered in one place so that the value code has a
// single door to the rest of the runtime.
#pragma once

#include <cstddef>

// "zar: " and the formatted message; the message brings its own line end.
void values_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "zar: ", the formatted message and a line end; clean-up and exit status 1.
[[noreturn]] void values_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The trace printer: writes only while tracing is on.
bool values_tracing();
void values_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether the run has -v (extra warnings).
bool values_verbose();

// A zero-filled block; exhaustion is the fatal "not enough memory for %s".
void* values_alloc(std::size_t size, const char* purpose);
void values_free(void* block);

// Test seam: tracing and -v for code run without a report.
void values_set_settings_for_test(bool tracing, bool verbose);

