// dsetix: makes an index current without checks and returns its entry size
// (4 + key length); sets the node capacity: (506 / (entry size + 4))
// rounded down to even. -1, changing nothing, for an index the file lacks.
#include "d/d.h"

int dsetix(FileControlBlock* file, int index) {
  if (index < 0 || static_cast<size_t>(index) >= file->key_lists.size()) return -1;
  const std::vector<KeyPart>& parts = file->key_lists[static_cast<size_t>(index)];
  int entry = 4;
  for (const KeyPart& p : parts) entry += p.length;
  file->current_index = static_cast<int16_t>(index);
  file->current_key_parts = &parts;
  file->entry_size = static_cast<uint16_t>(entry);
  file->node_capacity = static_cast<uint16_t>((506 / (entry + 4)) & ~1);
  return entry;
}
