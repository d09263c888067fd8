// selection_state: how a data file is to be read, as SELECT leaves it and
// the reading strategies take it: the key descriptors that the set-up makes
// (one per key of the file, plus an empty one), the keyed lookup pattern of
// nine slots and the match list, its filled part. The key number and index
// number live in the FileSymbol itself (-1 for none).
//
// The reading strategies (read_strategies.cpp) use:
//   key_number >= 0:   reading by key; the match list's lower values are
//                      the key's equal values;
//   index_number >= 0: reading by index; the lower values position the
//                      first read, the equal and upper bounds end the range;
//   selection_condition > 0: the condition every record must satisfy.
#pragma once

#include <cstdint>

#include "report_image.h"
#include "values/value.h"

inline constexpr int kKeyComponents = 8;  // fields of one key at most
inline constexpr int kLookupSlots = 9;    // the ninth always stays empty

// One key of a data file, in the library's numbering (0 is the primary key).
struct KeyDescriptor {
  int16_t ordered;          // 1: the key can be read in key order (an index)
  int16_t components;       // fields in the key, at most 8
  int16_t equality_prefix;  // leading components fixed by one equality each
  int16_t range_prefix;     // leading components with one usable bound each
  int16_t sort_prefix;
  int16_t flags;            // kKeyFullEquality, kKeyDeliversSort
  int16_t component[kKeyComponents];  // VAR index, -1: not declared by the report
  uint8_t equality_count[kKeyComponents];
  uint8_t range_count[kKeyComponents];
};

inline constexpr int16_t kKeyFullEquality = 0x0002;  // the equality prefix covers every component
inline constexpr int16_t kKeyDeliversSort = 0x0004;  // the key order delivers the whole sort order

// One slot of the keyed lookup pattern: the bounds of one key component.
// Slot j belongs to component j of the key or index being read; its field
// is one of the file's own fields (a bound on any other is not put into
// the record).
struct KeySlot {
  VarSymbol* field;  // the component's field; null: the slot is unused
  int16_t lower_op;  // 82 greater, 83 greater or equal, 84 equal, or 0
  Value* lower;      // owned by the slot (value_release)
  int16_t upper_op;  // 80 less, 81 less or equal, or 0
  Value* upper;      // owned by the slot
};

// Empties all the slots of the file's pattern, releasing their Values, and
// makes the match list none.
void clear_match_list(FileSymbol& f);

// Gives back the file's sort key list and makes it none. The list belongs
// to SELECT's sorting; this is the one place that releases it.
void release_sort_keys(FileSymbol& f);
