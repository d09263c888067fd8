// dtfindh: the header values of a dictionary, or nullptr for an absent one.
#include "dt/dt.h"

const DictionaryHeader* dtfindh(const Dictionary* dict) {
  return dict != nullptr ? &dict->header : nullptr;
}
