// trace_value_text: the text the trace shows for a pushed value.
#include "eval/trace_value_text.h"

#include <cstring>

#include "values/scratch_text.h"
#include "values/value_access.h"
#include "values/value_text.h"

// Texts are handed to value_as_text directly; other types are formatted into a local buffer by the
// routine for their type, and the result is copied to scratch text.
const char* trace_value_text(const Value& v) {
  if (is_text_type(v.type)) return value_as_text(v);
  char buf[128];
  int n;
  bool strip = true;  // numbers lose the picture's leading blanks
  switch (v.type) {
    case ValueType::Integer:
    case ValueType::LongInteger:
      n = long_as_text(value_as_long(v), buf, sizeof buf);
      break;
    case ValueType::Real:
      n = real_as_text(value_number(v), buf, sizeof buf);
      break;
    case ValueType::Money:
      n = money_as_text(value_number(v), buf, sizeof buf);
      break;
    case ValueType::Date:
      n = date_as_text(value_as_date(v), buf, sizeof buf);
      strip = false;
      break;
    case ValueType::Time:
      n = time_as_text(value_as_time(v), buf, sizeof buf);
      strip = false;
      break;
    case ValueType::Boolean:
      n = boolean_as_text(value_as_boolean(v), buf, sizeof buf);
      strip = false;
      break;
    // A type with no format, such as the None that push_variable gives an unfilled slot, shows as
    // empty.
    default:
      return "";
  }
  if (n < 0) return "";
  const char* p = buf;
  while (strip && *p == ' ') ++p;
  // buf ends with this call, so the caller needs a copy that outlives it.
  return scratch_copy(p, std::strlen(p), false);
}
