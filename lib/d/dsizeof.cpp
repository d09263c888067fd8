// dsizeof: the size in bytes of one element of a field type; 0 for an unknown code.
#include "d/d.h"

int dsizeof(int type) {
  switch (type) {
    case kTypeChar: return 1;
    case kTypeInteger: return 2;
    case kTypeReal: return 8;
    case kTypeDate: return 4;
    case kTypeMoney: return 8;
    case kTypeBoolean: return 1;
    case kTypeString: return 1;
    case kTypeTime: return 4;
    case kTypeLong: return 4;
    default: return 0;
  }
}
