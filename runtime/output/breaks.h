// breaks: control breaks. A break control structure watches a list of
// variables or array elements and runs its block (a group heading or
// footing) when one of them changes. Headings sit on the Start list,
// footings on the End list; both keep their structures in the order built.
#pragma once

#include <cstdint>

#include "output/page_state.h"
#include "report_image.h"
#include "values/value.h"

struct Runtime;

struct BreakItem {
  VarSymbol* var;
  Value* subscript;  // null for a plain variable; else the element's subscript
};

struct BreakControl {
  BreakControl* next;
  int16_t count;
  Value** saved;      // each item's value at the last run of the block; null before
  BreakItem* items;
  bool first;         // no change seen yet
  int16_t file;       // FILE entry whose events it watches
  BlockPos block;
};

struct BreakList {
  BreakControl* head = nullptr;
  BreakControl* tail = nullptr;
  bool is_start = false;  // headings: incoming values are in the current slot
};

// The run's two lists.
BreakList& start_breaks();
BreakList& end_breaks();

// A new structure with count empty items, appended to the list.
BreakControl* new_break(BreakList& list, int16_t count, int16_t file);

// Gives back both lists, their structures with the saved values and
// subscripts, and leaves them empty (at exit, or before another run in the
// same process).
void release_breaks();
// The same for one list.
void release_break_list(BreakList& list);

// Runs the block of every structure of the list that watches file and whose
// watched items changed (only the items of var when var is not null), then
// keeps the new values. The End list's first change runs no footing: no
// group has ended yet. run(ctx, block) runs a block as a subroutine.
void run_breaks(BreakList& list, int16_t file, const VarSymbol* var, void (*run)(void*, BlockPos),
                void* ctx);

// The same, with the run's interpreter running the blocks.
void run_breaks(Runtime& rt, BreakList& list, int16_t file, const VarSymbol* var);
