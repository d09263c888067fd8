// page_break: the page-break item of PRINT and the line skip of SKIP, both
// made of line ends through emit_text.
#pragma once

#include <cstdint>

#include "output/page_state.h"


// Ends the current line and fills the page until it closes (with its footing).
// Given when no page is open, it produces an empty page.
void page_break(Pager& p);

// Writes line ends until the line counter reaches line n; nothing unless
// 1 <= n < Pagelength and n <= Lastline. Never moves backwards.
void skip_to_line(Pager& p, int32_t n);

