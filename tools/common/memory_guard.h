// memory_guard: how our tools end when memory runs out. A failed allocation
// anywhere below a tool's main (our own code, the library, the standard
// containers) unwinds the stack, so files are closed and half-made outputs
// removed by their owners, and then the tool prints one line
// "TOOL: not enough memory" on the error output and exits with status 1,
// instead of aborting.
#pragma once

namespace tools {

// Runs body(argc, argv) and returns its status, or 1 after the one line
// when an exception left it: "not enough memory" for a failed allocation,
// "internal error: WHAT" for any other. Also makes an exception that can
// not be unwound (one thrown where the program must terminate) end the
// same way, with status 1 rather than an abort.
int run_guarded(const char* tool, int (*body)(int argc, char** argv), int argc, char** argv);

}  // namespace tools
