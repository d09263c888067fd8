// setup_variables: the slots of the run's special variables, parameters and
// report variables.
#include "output/setup_variables.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "conv/conv.h"
#include "guarded_alloc.h"
#include "messages.h"
#include "output/totals.h"
#include "runtime.h"
#include "values/value_heap.h"

namespace {

// Walks the variable chain of a FILE entry (chains end: the loader checked).
template <class F>
void for_each_in_chain(Runtime& rt, int file, F f) {
  if (file < 0 || file >= rt.image.file_count) return;
  for (int i = rt.image.files[file].var_link; i >= 0 && i < rt.image.var_count; i = rt.image.vars[i].link)
    f(rt.image.vars[i]);
}

void special(VarSymbol& v, int16_t type, double x, int16_t length = 0) {
  v.type = type;
  if (length) v.length = length;
  *v.value = number_value(type, x, v.flags);
}

}  // namespace

void setup_special_variables(Runtime& rt) {
  int32_t today = 0, now = 0;
  conv::gmttodt(std::time(nullptr), &today, &now);
  for_each_in_chain(rt, rt.parm_file, [&](VarSymbol& v) {
    if (v.value == nullptr) v.value = value_structure_new();
    const char* n = v.name;
    if (std::strcmp(n, "$page") == 0) special(v, ValueType::Integer, 1, 2);
    else if (std::strcmp(n, "$line") == 0) special(v, ValueType::Integer, 0, 2);
    else if (std::strcmp(n, "$column") == 0) special(v, ValueType::Integer, 1, 2);
    else if (std::strcmp(n, "$todays_date") == 0) special(v, ValueType::Date, today);
    else if (std::strcmp(n, "$todays_time") == 0) special(v, ValueType::Time, now);
    else if (std::strcmp(n, "$FALSE") == 0) special(v, ValueType::Boolean, 0.0);
    else if (std::strcmp(n, "$TRUE") == 0) special(v, ValueType::Boolean, 1.0);
    else if (const char* text = std::getenv(n[0] ? n + 1 : n)) {
      v.flags |= kVarOwnedText;
      v.type = ValueType::String;
      const size_t len = std::strlen(text);
      char* copy = static_cast<char*>(guarded_alloc(len + 1, "parameter value"));
      std::memcpy(copy, text, len);
      *v.value = string_value(copy, v.flags);
    } else {
      warning("unknown parameter: %s\n", n);
      special(v, ValueType::Real, 0.0);
    }
  });
}

int setup_report_variables(Runtime& rt) {
  for_each_in_chain(rt, rt.var_file, [&](VarSymbol& v) {
    if (v.value == nullptr) v.value = value_structure_new();
    if (v.other_value == nullptr) v.other_value = value_structure_new();
    if (v.total >= 0) return;  // set up with the totals
    const uint16_t flags = static_cast<uint16_t>(v.flags | kValueUnallocated);
    *v.value = number_value(v.type, 0.0, flags);
    *v.other_value = number_value(v.type, 0.0, flags);
  });
  return setup_totals(rt);
}
