// page_variables: finds $page, $line and $column among the run's parameters and
// writes the page state into them.
#include "output/page_variables.h"

#include <cstring>

#include "runtime.h"
#include "values/value_access.h"

SpecialVars find_special_vars(Runtime& rt) {
  SpecialVars s;
  for (int i = 0; i < rt.image.var_count; ++i) {
    VarSymbol& v = rt.image.vars[i];
    if (v.file != rt.parm_file || v.value == nullptr) continue;
    if (std::strcmp(v.name, "$page") == 0) s.page = v.value;
    else if (std::strcmp(v.name, "$line") == 0) s.line = v.value;
    else if (std::strcmp(v.name, "$column") == 0) s.column = v.value;
  }
  return s;
}

void set_special(Value* slot, int32_t n) {
  if (slot != nullptr) value_assign_number(*slot, ValueType::Integer, n);
}

void add_to_special(Value* slot, int32_t n) {
  if (slot != nullptr) value_assign_number(*slot, ValueType::Integer, value_as_long(*slot) + n);
}
