// stop: SIGINT and SIGTERM for the zdb commands that change files. The
// handler only records the signal; the command looks at stop_requested()
// at each record boundary, finishes or drops the change under way, closes
// its files properly, says how far it got and ends with status 1.
#pragma once

namespace zdb {

// Installs the recording handler for SIGTERM, and for SIGINT unless it was
// ignored when the program started (a background job keeps ignoring it).
// Calling it again does nothing.
void arm_stop_signals();

// True once SIGINT or SIGTERM has arrived since arm_stop_signals.
bool stop_requested();

// "SIGINT" or "SIGTERM": the signal that asked to stop (the first one).
const char* stop_signal_name();

// The text a stopped command gives after what it says it did:
// "stopped by SIGINT".
const char* stopped_by();

}  // namespace zdb
