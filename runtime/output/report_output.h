// report_output: the run's pager, wired to the interpreter: page settings
// from the run settings, the output sink on the run's output stream (a
// write error is fatal), block runs through run_block, and the special
// variables $page, $line and $column kept in step with the page.
#pragma once

#include "output/page_state.h"

struct Runtime;

// The pager of the run, set up on first use (after the settings layers).
Pager& report_pager(Runtime& rt);

// End of the report's output: finish_report on the pager, then every byte
// written out; a write error is the fatal error of the output sink.
void finish_report_output(Runtime& rt);

// Stores a SET value into the page settings of the run (both the pager's
// and the run settings). Codes: 1 Pagelength, 2 Pagewidth, 4 Maxpages,
// 5 Skippages, 6 Firstline, 7 Lastline, 8 Trace, 9 No Output. Returns false
// for any other code, storing nothing.
bool store_setting(Runtime& rt, int code, int16_t value);

// Test seam: forgets the run the pager was set up for, so that the next use
// sets it up again for a new report in the same Runtime object (an
// in-process fuzzer runs many reports in one process). Output the previous
// run left buffered is dropped.
void report_pager_forget();
