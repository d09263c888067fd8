// dtfindn: a copy of the field at a position (1 to the field count), or
// nullptr. The copy lives until the next dtfindn.
#include "dt/dt.h"

const FieldEntry* dtfindn(const Dictionary* dict, int number) {
  static FieldEntry copy;
  if (dict == nullptr || number < 1 || static_cast<size_t>(number) > dict->fields.size())
    return nullptr;
  copy = dict->fields[static_cast<size_t>(number) - 1];
  return &copy;
}
