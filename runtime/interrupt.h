// interrupt: the Ctrl-Break (SIGINT) handler. The handler only records the
// interrupt; the run notices it at the next statement or record boundary,
// where no change to a data file is under way, and stops there: the
// clean-up (files unlocked and closed, temporary files deleted) and exit
// status 1. The report is not finished.
#pragma once

// Installs the handler unless SIGINT was already ignored when the program
// started (then it stays ignored, as for a background job).
void arm_interrupt_handler();

// Whether an interrupt has arrived and not yet been acted on.
bool interrupt_pending();

// At a boundary: when an interrupt is pending, clean up and exit with
// status 1 (never returns then).
void stop_if_interrupted();

// Test seam: forget a pending interrupt.
void interrupt_forget();
