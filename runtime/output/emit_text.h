// emit_text: the single routine through which report text reaches the page.
// It breaks lines at the page width, expands the column count for tabs,
// opens pages (top margin, page heading) and closes them (page footing,
// bottom margin), and writes only the pages between Skippages and Maxpages.
#pragma once

#include <string_view>

#include "output/page_state.h"


// Puts text on the page; it ends at its first NUL byte, if any. The first
// call of a run (even with an empty text) first runs the report heading.
void emit_text(Pager& p, std::string_view text);

// Ends the open page where the current line is: the page footing runs on
// the current line and the page is filled up to Pagelength. Used when the
// line counter is past Lastline, where counting lines would never end it.
void end_page_here(Pager& p);

// Ends the current line and fills the page until it is closed, running its
// footing; does nothing when no page is open.
void close_page(Pager& p);

