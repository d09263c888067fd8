// match_list: emptying a file's keyed lookup pattern.
#include "data/selection_state.h"
#include "values/value_heap.h"

void clear_match_list(FileSymbol& f) {
  if (f.lookup_pattern != nullptr) {
    for (int j = 0; j < kLookupSlots; ++j) {
      KeySlot& s = f.lookup_pattern[j];
      value_release(s.lower);
      value_release(s.upper);
      // Without this the slot would keep pointers to released values, which a second clear would
      // release again.
      s = KeySlot{};
    }
  }
  f.match_list = nullptr;
}
