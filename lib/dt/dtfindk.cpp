// dtfindk: a copy of the field numbers of an index (0 to the highest index
// number), or nullptr. The copy lives until the next dtfindk.
#include "dt/dt.h"

const IndexRecord* dtfindk(const Dictionary* dict, int index) {
  static IndexRecord copy;
  if (dict == nullptr || index < 0 || static_cast<size_t>(index) >= dict->indexes.size())
    return nullptr;
  copy = dict->indexes[static_cast<size_t>(index)];
  return &copy;
}
