// release_run: gives back everything one run of a report took, so that the
// next run in the same process (a test's, an in-process fuzzer's) starts
// from a clean state and a leak check at the process's end finds nothing.
#pragma once

struct Runtime;

// The variables' slots with their texts and stores, the break lists with
// their copies, the expression stack, candidate-record mode, ScratchText and
// the pager's hold on the run (output still buffered is dropped: the normal
// end has flushed it).
// Safe after a normal end, after a fatal error that came back through the
// exit seam, and for a run that was never set up. The loaded image stays
// with the Runtime object (its destructor frees it).
void release_run(Runtime& rt);
