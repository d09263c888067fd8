// dtacces: the access method of a dictionary, or 0 for an absent one.
#include "dt/dt.h"

int dtacces(const Dictionary* dict) {
  return dict != nullptr ? dict->header.access_method : 0;
}
