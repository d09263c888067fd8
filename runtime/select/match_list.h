// match_list: the bounds that SELECT takes from its condition tree for the
// key it reads by, kept in the file's keyed lookup pattern (slot j for
// component j) with Values the slots own.
//
// Reading by key (a key whose every component the condition fixes) takes
// only the equalities: the key's value is looked up exactly. Reading by
// index takes, for each component inside the key's range prefix, the lower
// bound (equal, greater, greater or equal) that positions the first read
// and the first upper bound (less, less or equal). The reading ends at the
// first record beyond an equality or upper bound, which is right only
// while every component before it is fixed by an equality; bounds on later
// components are kept only as lower bounds for positioning.
//
// A bound is a constant, a string without "*" or a field of another file,
// taken when SELECT runs; a field written on the right of a comparison is
// bounded with the operator turned round (5 < f is f > 5).
#pragma once

#include "data/selection_state.h"

struct ReportImage;

// Fills the match list of FILE entry file from the condition tree at code
// index tree, for descriptor d read by key (by_key) or by index. Returns
// true when the tree was not wholly turned into bounds, so the condition
// must still be tested on every record (always true for tree 0).
bool fill_match_list(const ReportImage& image, int file, const KeyDescriptor& d, bool by_key, int tree);
