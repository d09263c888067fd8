// sort_keys: the sort key list of a SELECT, built from its sort
// order (a run of entries ended by kSortEnd: kind 51 field or 52
// array element with its subscript expression, VAR index, order 1
// ascending or 2 descending). The list lives in one process-wide area that
// every SELECT that sorts overwrites; a file refers to it from SELECT until
// the work file is written.
#pragma once

#include <cstdint>

#include "values/value.h"

struct Runtime;

inline constexpr int kSortKeyLimit = 31;  // entries one sort order may have

struct SortKey {
  int16_t var;        // VAR index of the field
  int16_t order;      // kSortAscending, kSortDescending
  Value* subscript;   // the element of an array field; null for a plain field
};

struct SortKeyList {
  SortKey key[kSortKeyLimit];
  int count;
};

// The number of entries of the sort order at code index order_at.
int sort_entry_count(const Runtime& rt, int order_at);

// Builds the list from the sort order at code index order_at (at most
// kSortKeyLimit entries: the caller checks the count first), tracing each
// key and warning about a whole array ("can't sort entire array `%s'",
// sorted by its first element) and a subscript on a plain field ("`%s' is
// not an array", the subscript dropped). Subscripts are evaluated now.
SortKeyList* build_sort_key_list(Runtime& rt, int order_at);

// Gives back the subscripts of the list.
void release_sort_subscripts(SortKeyList& list);

// The key's sort is numeric unless the field's declared type is char,
// boolean or string.
bool sort_key_is_numeric(const Runtime& rt, const SortKey& key);
