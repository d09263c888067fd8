// interpreter: the statement loop. It fetches an opcode word and a line-number
// word at the program counter, handles GOTO, CALL, RETURN and End of code
// itself and hands every other statement to its handler. Nested runs
// (headings, footings, break blocks) enter the same loop through run_block.
#pragma once

#include <cstdint>

#include "runtime.h"

// The word at the program counter; advances it by one word. The code was
// checked at load time, so every read a handler makes in its statement's
// layout lies inside the code.
inline int16_t next_word(Runtime& rt) { return rt.image.code[rt.pc++]; }

inline void jump(Runtime& rt, int target) { rt.pc = target; }

// Pushes a return address, or kNoPosition to mark the bottom of a run;
// more than kCallStackDepth entries is the fatal "call stack overflow".
void push_call(Runtime& rt, int32_t entry);

// Runs statements from the program counter until a RETURN pops an empty
// entry, End of code, or the opcode -1.
void run(Runtime& rt);

// Runs the block at position as a subroutine and restores the program
// counter afterwards; an empty position runs nothing.
void run_block(Runtime& rt, int32_t position);

// Test seam: after `statements` more statements every active run ends as at
// End of code, so that a report that loops for ever still ends. A negative
// count (the default) sets no limit.
void set_statement_limit(long statements);

// Whether a statement limit is set: statements must then go one at a time.
bool statement_limit_set();

// The main run: an empty entry on the call stack, then run from MAIN.
void run_main(Runtime& rt);
