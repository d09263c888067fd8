// messages: the runtime's three printers, all on the error output.
//   warning: "zar: " and the message; the run goes on.
//   fatal:   "zar: ", the message and a line end; then the clean-up and exit 1.
//   trace:   the text alone, only while the Trace setting is on.
#pragma once

#include <cstdarg>

struct Runtime;

void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const Runtime& rt, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The same printers over an argument list, for printers of other layers.
void vwarning(const char* format, va_list args);
[[noreturn]] void vfatal(const char* format, va_list args);
// The clean-up of a fatal error is done (an in-process run may go on to
// another report, whose first fatal error prints its message again).
void fatal_ended();
// The trace text alone, for callers that have checked the Trace setting.
void vtrace_text(const char* format, va_list args);

// Command-line messages carry no prefix.
void command_line_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
