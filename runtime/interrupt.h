// interrupt: the Ctrl-Break (SIGINT) handler. It re-arms itself, runs the
// clean-up and ends the process with status 1; the report is not finished.
#pragma once

// Installs the handler unless SIGINT was already ignored when the program
// started (then it stays ignored, as for a background job).
void arm_interrupt_handler();
