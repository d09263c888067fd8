// key_analysis: how SELECT judges the keys of a file against its condition
// and sort order, before the file is read. Each key descriptor gets
//   equality counts and range counts per component, from the condition
//   tree (mark_condition_tree): an equality with a fixed value counts for
//   both, a lower bound (greater, greater or equal) for the range count of
//   an ordered key; a field written on the right of a comparison counts
//   with the operator turned round (5 < f is f > 5);
//   the equality prefix and range prefix, the leading components with
//   exactly one such condition each (compute_key_prefixes);
//   the sort prefix, the leading sort keys that the key's order gives
//   (compute_sort_prefixes).
// choose_access_path then picks the key to read by.
#pragma once

#include "data/selection_state.h"

struct ReportImage;

// Prefixes, counts and the flags of every descriptor back to 0.
void reset_key_descriptors(KeyDescriptor* keys, int count);

// Sort prefixes and kKeyDeliversSort from the sort order at code
// index order_at (nothing when it is not above 0).
void compute_sort_prefixes(const ReportImage& image, KeyDescriptor* keys, int count, int order_at);

// Equality and range counts from the condition tree at code index tree
// (nothing when it is 0), for the fields of FILE entry file.
void mark_condition_tree(const ReportImage& image, int file, KeyDescriptor* keys, int count, int tree);

// Equality prefix (and kKeyFullEquality) and range prefix from the counts.
void compute_key_prefixes(KeyDescriptor* keys, int count);

struct AccessPath {
  int key_number = -1;    // a key whose every component is fixed by an equality
  int index_number = -1;  // else an index read in order
};

// Full candidate (every component fixed: the larger equality prefix, then
// the larger sort prefix, then the earlier key), else the sort candidate
// (the larger sort prefix, then the larger equality prefix), else the range
// candidate (the larger range prefix); the earlier key on a tie. Neither
// number set: the file is read in physical order.
AccessPath choose_access_path(const KeyDescriptor* keys, int count);
