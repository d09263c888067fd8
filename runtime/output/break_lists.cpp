// break_lists: the Start and End lists of control breaks and the creation of
// a break control structure on one of them.
#include <cstdlib>

#include "guarded_alloc.h"
#include "output/breaks.h"
#include "values/value_heap.h"

// Hands out two lists that last for the whole process, each built on the first call of its
// function. new_break appends to either one, and releasing empties it for refilling.
BreakList& start_breaks() {
  static BreakList list{nullptr, nullptr, true};
  return list;
}

BreakList& end_breaks() {
  static BreakList list{nullptr, nullptr, false};
  return list;
}

BreakControl* new_break(BreakList& list, int16_t count, int16_t file) {
  auto* q = static_cast<BreakControl*>(guarded_alloc(sizeof(BreakControl), "break control structure"));
  q->count = count;
  // A count of 0 still asks for one element, while the release loop then visits none.
  q->saved = guarded_array<Value*>(static_cast<size_t>(count > 0 ? count : 1), "break control pointers");
  q->items = guarded_array<BreakItem>(static_cast<size_t>(count > 0 ? count : 1), "break control pointers");
  q->first = true;
  q->file = file;
  q->block = kNoBlock;
  if (list.tail) list.tail->next = q; else list.head = q;
  list.tail = q;
  return q;
}

void release_break_list(BreakList& list) {
  BreakControl* q = list.head;
  while (q != nullptr) {
    // Read before q is freed, since the link lies inside it.
    BreakControl* next = q->next;
    for (int i = 0; i < q->count; ++i) {
      value_release(q->saved[i]);
      value_release(q->items[i].subscript);
    }
    std::free(q->saved);
    std::free(q->items);
    std::free(q);
    q = next;
  }
  // Otherwise new_break would link onto a freed tail, and a second release would walk freed
  // structures.
  list.head = list.tail = nullptr;
}

void release_breaks() {
  release_break_list(start_breaks());
  release_break_list(end_breaks());
}
