// value_env: the few runtime services the value layer uses (the warning,
// fatal and trace printers, guarded allocation, and the Trace and verbose
// settings), behind one door so that operators and conversions, which are
// called without the run's state, still see the run's settings.
#pragma once

#include <cstddef>

struct RunSettings;

// The settings that tracing and -v are read from (live: SET may change
// Trace while the report runs). Until set, both are off.
void values_use_settings(const RunSettings* settings);

// "zar: " and the formatted message; the message brings its own line end.
void values_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "zar: ", the formatted message and a line end; clean-up and exit status 1.
[[noreturn]] void values_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The trace printer: writes only while Trace is on.
bool values_tracing();
void values_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether the run has -v (extra warnings).
bool values_verbose();

// A zero-filled block through the guarded allocation; exhaustion is the
// fatal "not enough memory for PURPOSE".
void* values_alloc(std::size_t size, const char* purpose);
void values_free(void* block);

// Test seam: tracing and -v for code run without a report.
void values_set_settings_for_test(bool tracing, bool verbose);
