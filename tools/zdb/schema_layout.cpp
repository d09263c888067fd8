// schema_layout: automatic placement of fields, and the field type names.
#include "schema.h"

#include <algorithm>

namespace zdb {

// After a field at 10 of length 8, the next sub-field goes to 10 and the next field to 18. A
// sub-field of length 3 there moves the former to 13.
void Layout::place(const FieldEntry& f) {
  uint32_t field_end = static_cast<uint32_t>(f.offset) + f.length;
  if (f.subfield_flag) {
    sub_next_ = field_end;
  } else {
    sub_next_ = f.offset;
  }
  // A field placed inside earlier data must not pull the end back.
  end_ = std::max(end_, field_end);
}

const char* type_name(int type) {
  switch (type) {
    case kTypeChar: return "char";
    case kTypeInteger: return "integer";
    case kTypeReal: return "real";
    case kTypeDate: return "date";
    case kTypeMoney: return "money";
    case kTypeBoolean: return "boolean";
    case kTypeString: return "string";
    case kTypeTime: return "time";
    case kTypeLong: return "long";
    default: return nullptr;
  }
}

}  // namespace zdb
